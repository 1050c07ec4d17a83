#include "months/monthly_totals.h"

#include "base/failure.h"

namespace zevranto {

static std::int64_t CheckedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) RaiseInvalidOp();
  return sum;
}

TrafficTotals SumOf(const TrafficTotals& totals, const TrafficTotals& line) {
  return {CheckedSum(totals.Received, line.Received), CheckedSum(totals.Sent, line.Sent),
          CheckedSum(totals.Seconds, line.Seconds), CheckedSum(totals.Errors, line.Errors)};
}

std::int64_t MByteOf(std::int64_t total) {
  std::uint64_t magnitude = total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
  std::uint64_t rounded = (magnitude >> 20) + ((magnitude & 0xFFFFF) >= 0x80000);
  return total < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

std::int64_t BegunMinutes(std::int64_t seconds) { return CheckedSum(seconds, 59) / 60; }

std::int64_t TotalOf(const TrafficTotals& totals) { return CheckedSum(totals.Received, totals.Sent); }

static PeriodRow RowOf(std::string_view month, std::string_view year, const TrafficTotals& totals) {
  std::int64_t total = TotalOf(totals);
  return {month, year, totals, total, MByteOf(total)};
}

static void EndMonth(MonthlyTotals& totals, Renderer& renderer) {
  char month[4], year[4];
  renderer.MonthEnded(
      RowOf(UnpackedText(totals.Prev.Month, month), UnpackedText(totals.Prev.Year, year), totals.Month));
  totals.Month = {};
}

static void EndYear(MonthlyTotals& totals, Renderer& renderer) {
  char year[4];
  renderer.YearEnded(RowOf({}, UnpackedText(totals.Prev.Year, year), totals.Year));
  totals.Year = {};
}

void RollPeriod(MonthlyTotals& totals, Renderer& renderer, PeriodKey key) {
  if ((totals.Prev.Month >> 32) == 0) return;  // the month text is empty
  bool newYear = key.Year != totals.Prev.Year;
  if (!newYear && key.Month == totals.Prev.Month) return;
  EndMonth(totals, renderer);
  if (newYear) EndYear(totals, renderer);
}

void AddLineTotals(MonthlyTotals& totals, PeriodKey period, const TrafficTotals& line) {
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
