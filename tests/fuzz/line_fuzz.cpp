// A random log line through everything a record meets: the filter, the period, the
// counters and the totals. Nothing may crash, and the one-pass key scan of the counters
// must give what a separate search for each key gives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "months/monthly_totals.h"
#include "records/record_fields.h"

namespace {

struct Outcome {
  bool failed = false;
  std::string message;
  zevranto::TrafficTotals counters;
};

Outcome KeyByKey(std::string_view line) {
  Outcome outcome;
  try {
    outcome.counters.Received = zevranto::FieldNumber(line, zevranto::kReceivedKey, ".");
    outcome.counters.Sent = zevranto::FieldNumber(line, zevranto::kSentKey, ".");
    outcome.counters.Seconds = zevranto::FieldNumber(line, zevranto::kSecondsKey, ".");
    outcome.counters.Errors = zevranto::FieldNumber(line, zevranto::kErrorsKey, ".");
  } catch (const zevranto::Failure& failure) {
    outcome = {true, failure.Message, {}};
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  // The filter is the start of the line's own name, so that matches happen.
  std::string_view name = FieldText(line, kConnectionKey, true);
  std::string filter = ToUpperAscii(name.substr(0, name.size() / 2 + 1));
  if (MatchesConnectionFilter(line, filter) && ToUpperAscii(name) != filter) abort();
  if (!MatchesConnectionFilter(line, "")) abort();

  LinePeriod period = ReadLinePeriod(line);
  if (period.Month.size() > 3 || period.Year.size() > 4) abort();

  Outcome expected = KeyByKey(line);
  Outcome actual;
  try {
    actual.counters = ReadLineCounters(line, ".");
  } catch (const Failure& failure) {
    actual = {true, failure.Message, {}};
  }
  const TrafficTotals& a = actual.counters;
  const TrafficTotals& e = expected.counters;
  if (actual.failed != expected.failed || actual.message != expected.message || a.Received != e.Received ||
      a.Sent != e.Sent || a.Seconds != e.Seconds || a.Errors != e.Errors)
    abort();

  static MonthlyTotals totals;
  try {
    AddLineTotals(totals, period, actual.counters);
  } catch (const Failure&) {
    totals = MonthlyTotals{};
  }
  return 0;
}
