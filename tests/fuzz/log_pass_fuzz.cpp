// A random log through the whole pass, against the straightforward pass kept in the tests:
// the same table, the same failure on the same line, at every block size, and in pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../reference/straightforward_pass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  if (size < 2) return 0;
  std::size_t blockSize = data[0] < 200 ? 1 + data[0] % 97 : std::size_t{1} << (data[0] % 17);
  PassSettings settings;
  if (data[1] & 1) settings.Records.Connection = ConnectionFilter("net");
  if (data[1] & 2) settings.Records.From = MonthNumber::Of(2002, 1);
  if (data[1] & 4) settings.Records.To = MonthNumber::Of(2002, 12);
  testing::ReportView view = (data[1] & 8)    ? testing::ReportView::Connections
                             : (data[1] & 32) ? testing::ReportView::Days
                                              : testing::ReportView::Months;
  // The rest is the log; a byte 0xFF starts the next generation.
  std::vector<std::string> generations(1);
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == 0xFF) generations.emplace_back();
    else generations.back() += static_cast<char>(data[i]);
  }
  std::string one = testing::RealPass(generations, settings, view, blockSize);
  if (one != testing::StraightforwardPass(generations, settings, view)) abort();
  // In pieces of a few hundred bytes at several jobs: the bytes of one job.
  if (data[1] & 16) {
    unsigned jobs = 2 + data[0] % 7;
    std::size_t pieceSize = 1 + static_cast<std::size_t>(data[0]) * 3;
    if (testing::RealPass(generations, settings, view, blockSize, jobs, pieceSize) != one) abort();
  }
  return 0;
}
