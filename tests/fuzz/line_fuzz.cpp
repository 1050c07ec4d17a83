// A random log line through everything a record meets: the filter, the period, the
// counters and the totals. Nothing may crash, and the one-pass key scan of the counters
// must give what a separate search for each key gives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "months/month_runs.h"
#include "records/connection_name.h"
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
    for (const zevranto::CounterField& field : zevranto::kCounterFields)
      outcome.counters.*field.Member = zevranto::FieldNumber(line, field.Key, ".");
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
  std::string typed(name.substr(name.empty() ? 0 : 1, name.size() / 2));
  ConnectionFilter filter(typed);
  if (!typed.empty() && filter.Matches(line) && ToUpperAscii(name) != "\"" + ToUpperAscii(typed) + "\"") abort();
  if (!ConnectionFilter().Matches(line)) abort();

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

  static MonthRuns totals;
  static Renderer quiet;  // told of the rows that end, and so the runs do not pile up
  try {
    totals.Roll(KeyOf(period), &quiet);
    totals.Add(line, KeyOf(period), {actual.counters});
  } catch (const Failure&) {
    totals = MonthRuns{};
  }
  return 0;
}
