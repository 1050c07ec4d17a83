// Random tariff files and records: the file is taken or refused with a line that exists,
// and the cost of a call is the plain reckoning's (or both fail beyond the range).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "../reference/plain_costs.h"
#include "base/failure.h"
#include "records/tariff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The tariff file, then after a NUL the record and its TT.
  std::size_t split = bytes.find('\0');
  std::string_view file = bytes.substr(0, split);
  std::string record =
      split == std::string_view::npos ? "Sat, Apr 26 23:04:13 2003" : std::string(bytes.substr(split + 1));
  static const TerminalQuoter quoter;
  Tariff tariff;
  std::optional<TariffError> error = ParseTariff(file, quoter, tariff);
  if (error) {
    std::size_t lines = 1;
    for (char c : file) lines += c == '\n';
    if (error->Line < 1 || static_cast<std::size_t>(error->Line) > lines || error->Message.empty()) abort();
    return 0;
  }
  for (const TariffZone& zone : tariff.Zones)
    if (zone.Days == 0 || zone.Days > 127 || zone.From == zone.To || zone.To > 1440 || zone.UnitSeconds < 1) abort();
  std::int64_t seconds = 0;
  if (record.size() >= 8) std::memcpy(&seconds, record.data() + record.size() - 8, 8);
  seconds %= 1000000000000000;  // within the C library's calendar
  auto cost = [&](auto reckon) -> std::optional<Money> {
    try {
      return reckon(tariff, record, seconds);
    } catch (const Failure&) {
      return std::nullopt;
    }
  };
  if (cost(CallCost) != cost(testing::PlainCallCost)) abort();
  return 0;
}
