/*
 * Adds counted records into month and year sums and tells a renderer each row as its period ends.
 * For each record RollPeriod must run before AddLineTotals, because the roll compares the new key
 * with Prev, which the adding then overwrites; FinishMonths closes what is left. Rows get their
 * derived figures from FiguresOf, and RowColumns pairs column names with functions that read those
 * figures.
 */
#include "months/monthly_totals.h"

#include "base/failure.h"

#include <array>
#include <utility>

namespace zevranto {

static std::int64_t CheckedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) RaiseInvalidOp();
  return sum;
}

TrafficTotals SumOf(const TrafficTotals& totals, const TrafficTotals& line) {
  TrafficTotals sum;
  // The sums go into a local, so a counter that overflows leaves both inputs as they were.
  for (const CounterField& field : kCounterFields)
    sum.*field.Member = CheckedSum(totals.*field.Member, line.*field.Member);
  return sum;
}

std::int64_t MByteOf(std::int64_t total) {
  // Negated as unsigned, since the magnitude of -2^63 has no signed 64-bit form.
  std::uint64_t magnitude = total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
  // The shift divides by 2^20, and a remainder of at least half, 0x80000, adds one: 1572864 gives
  // 1 + 1 = 2, and -1572864 gives -2.
  std::uint64_t rounded = (magnitude >> 20) + ((magnitude & 0xFFFFF) >= 0x80000);
  return total < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

// Adding 59 makes the truncating division round up: 60 seconds give 119 / 60 = 1, 61 give 120 / 60
// = 2, and 0 stay 0.
std::int64_t BegunMinutes(std::int64_t seconds) { return CheckedSum(seconds, 59) / 60; }

std::int64_t TotalOf(const TrafficTotals& totals) { return CheckedSum(totals.Received, totals.Sent); }

RowFigures FiguresOf(const TrafficTotals& totals) {
  RowFigures figures;
  figures.Totals = totals;
  figures.Total = TotalOf(totals);
  figures.MByte = MByteOf(figures.Total);
  return figures;
}

std::int64_t RowFigures::Minutes() const { return BegunMinutes(Totals.Seconds); }

// A counter's value, by its place in the table of the record format.
template <std::size_t kField>
static std::int64_t CounterValue(const RowFigures& row) {
  return row.Totals.*kCounterFields[kField].Member;
}
template <std::size_t... kFields>
static constexpr std::array<std::int64_t (*)(const RowFigures&), kCounterCount> CounterValues(
    std::index_sequence<kFields...>) {
  return {&CounterValue<kFields>...};
}
// One plain function per counter, made at compile time, because a RowColumn holds a function
// pointer and so cannot carry an index.
static constexpr auto kCounterValues = CounterValues(std::make_index_sequence<kCounterCount>());

const std::vector<RowColumn>& RowColumns() {
  static const std::vector<RowColumn> columns = [] {
    // What follows a counter: the derived values.
    struct Derived {
      std::int64_t TrafficTotals::*After;
      RowColumn Column;
    };
    const Derived derived[] = {
        {&TrafficTotals::Sent, {"total", [](const RowFigures& row) { return row.Total; }}},
        {&TrafficTotals::Sent, {"mbyte", [](const RowFigures& row) { return row.MByte; }}},
        {&TrafficTotals::Seconds, {"minutes", [](const RowFigures& row) { return row.Minutes(); }}},
    };
    std::vector<RowColumn> list;
    for (std::size_t i = 0; i < kCounterCount; ++i) {
      list.push_back({kCounterFields[i].Name, kCounterValues[i]});
      for (const Derived& d : derived)
        if (d.After == kCounterFields[i].Member) list.push_back(d.Column);
    }
    return list;
  }();
  return columns;
}

// The row holds views of the texts, so they must outlive the renderer's call.
static PeriodRow RowOf(std::string_view month, std::string_view year, const TrafficTotals& totals) {
  PeriodRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Month = month;
  row.Year = year;
  return row;
}

static void EndMonth(MonthlyTotals& totals, Renderer& renderer) {
  char month[4], year[4];
  renderer.MonthEnded(
      RowOf(UnpackedText(totals.Prev.Month, month), UnpackedText(totals.Prev.Year, year), totals.Month));
  // Cleared only once the row is told; a Total beyond the range raises earlier and keeps the sums.
  totals.Month = {};
}

static void EndYear(MonthlyTotals& totals, Renderer& renderer) {
  char year[4];
  renderer.YearEnded(RowOf({}, UnpackedText(totals.Prev.Year, year), totals.Year));
  totals.Year = {};
}

void RollPeriod(MonthlyTotals& totals, Renderer& renderer, PeriodKey key) {
  // Records counted under an empty month text stay in the sums and go into the row of the period
  // that follows.
  if ((totals.Prev.Month >> 32) == 0) return;  // the month text is empty
  bool newYear = key.Year != totals.Prev.Year;
  if (!newYear && key.Month == totals.Prev.Month) return;
  EndMonth(totals, renderer);
  // The month's row comes before its year's. The same month text in another year ends both.
  if (newYear) EndYear(totals, renderer);
}

void AddLineTotals(MonthlyTotals& totals, PeriodKey period, const TrafficTotals& line) {
  // Held back until the year's sum has succeeded too, so that a failure in either changes neither.
  TrafficTotals month = SumOf(totals.Month, line);
  totals.Year = SumOf(totals.Year, line);
  totals.Month = month;
  totals.Prev = period;
}

void FinishMonths(MonthlyTotals& totals, Renderer& renderer, const RunStatistics& statistics) {
  EndMonth(totals, renderer);
  EndYear(totals, renderer);
  renderer.End(statistics);
}

}  // namespace zevranto
