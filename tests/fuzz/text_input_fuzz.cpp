// Random bytes through the line reader with a random block size: the lines must be those of
// the reference split.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../reference_split.h"
#include "io/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  // The first byte only picks the block size; the rest is the text.
  if (size == 0) return 0;
  // One memory file serves all runs, so it is cut to zero first, or a longer earlier input would
  // leave its tail.
  static const int fd = ::memfd_create("fuzz", 0);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    abort();

  // Below 200 the size is 1 to 67; from 200 it is a power of two up to 65536, as 200 % 17 = 13
  // gives 8192.
  std::size_t blockSize = data[0] < 200 ? 1 + data[0] % 67 : std::size_t{1} << (data[0] % 17);
  LineReader reader(nullptr, blockSize);
  if (reader.Open("/proc/self/fd/" + std::to_string(fd)) != 0) abort();
  std::vector<std::string> lines;
  for (std::string_view line; reader.Next(line);) {
    lines.emplace_back(line);
    if (reader.LineNumber() != static_cast<std::int64_t>(lines.size())) abort();
  }
  if (lines != testing::ReferenceLines(bytes)) abort();
  return 0;
}
