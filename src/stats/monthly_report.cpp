/*
 * Sums traffic counters by month and by year and prints a table row when a period ends.
 * StartReport comes first; then, for each log line, RollPeriod must run before AddLineTotals,
 * because it prints the old totals under the names in PrevMonth and PrevYear, which AddLineTotals
 * replaces. FinishReport prints the period still open. Additions to the totals are checked, so an
 * overflow raises a failure instead of wrapping.
 */
#include "stats/monthly_report.h"

#include "run/failure.h"
#include "run/strings.h"

namespace zevranto {

constexpr std::string_view kHeader = " Month          Rx             Tx            Total       MByte   Time   Errors";
// The runs of signs are the column widths, 8, 15, 14, 15, 7, 7 and 6, which the widths in
// PrintTotalsRow have to match.
constexpr std::string_view kDoubleRule =
    "======== =============== ============== =============== ======= ======= ======";
constexpr std::string_view kSingleRule =
    "-------- --------------- -------------- --------------- ------- ------- ------";
constexpr std::string_view kBytesPattern = "###,###,###,##0";
constexpr std::string_view kSmallPattern = "###,##0";

[[noreturn]] static void RaiseOutOfRange(LinePosition position) {
  RaiseFailure(FailureClass::EInvalidOp, "Invalid floating point operation", position);
}

static std::int64_t CheckedSum(std::int64_t a, std::int64_t b, LinePosition position) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) RaiseOutOfRange(position);
  return sum;
}

static void AddTotals(TrafficTotals& totals, const TrafficTotals& line) {
  totals.Received = CheckedSum(totals.Received, line.Received, LinePosition::CurrentLine);
  totals.Sent = CheckedSum(totals.Sent, line.Sent, LinePosition::CurrentLine);
  totals.Seconds = CheckedSum(totals.Seconds, line.Seconds, LinePosition::CurrentLine);
  totals.Errors = CheckedSum(totals.Errors, line.Errors, LinePosition::CurrentLine);
}

static void WriteNumber(ReportOutput output, std::int64_t value, std::string_view pattern, std::size_t width) {
  // A long double with a 64-bit significand holds each 64-bit integer exactly, so no digit is lost
  // on the way to the pattern.
  WriteField(output.Out, FormatByPattern(static_cast<long double>(value), pattern, output.Separators), width);
}

std::int64_t MByteOf(std::int64_t total) {
  // Negating as unsigned also works for the lowest 64-bit value, whose magnitude has no signed
  // form.
  std::uint64_t magnitude = total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
  // The low 20 bits are the remainder: 1572864 is 1 MByte and 524288 over, exactly half, so it
  // gives 2, while 1572863 gives 1.
  std::uint64_t rounded = (magnitude >> 20) + ((magnitude & 0xFFFFF) >= 0x80000);
  return total < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

void PrintSeparator(ReportOutput output, SeparatorStyle style) {
  if (style == SepHeader) WriteLine(output.Out, kHeader);
  WriteLine(output.Out, style == SepSingle ? kSingleRule : kDoubleRule);
}

void WriteTimeColumn(ReportOutput output, std::int64_t seconds) {
  // Adding 59 counts a begun minute as whole: 3601 seconds become 3660, printed as 1 hour and 01
  // minute.
  std::int64_t s = CheckedSum(seconds, 59, LinePosition::None);
  std::int64_t hours = s / 3600;  // truncation toward zero, as for the minutes
  s -= hours * 3600;
  WriteNumber(output, hours, "###0", 4);
  Write(output.Out, ":");
  Write(output.Out, FormatByPattern(static_cast<long double>(s / 60), "00", output.Separators));
  EndStatement(output.Out);
}

void PrintTotalsRow(const MonthlyReport& report, ReportOutput output, const TrafficTotals& totals, bool sumRow) {
  Console& out = output.Out;
  // Summed before the first write, so an overflow here leaves no half-printed row.
  std::int64_t total = CheckedSum(totals.Received, totals.Sent, LinePosition::None);
  if (sumRow) {
    PrintSeparator(output, SepSingle);
    Write(out, "Sum ");
  } else {
    Write(out, report.PrevMonth);
    Write(out, " ");
  }
  Write(out, report.PrevYear);
  EndStatement(out);
  WriteNumber(output, totals.Received, kBytesPattern, 16);
  EndStatement(out);
  WriteNumber(output, totals.Sent, kBytesPattern, 15);
  EndStatement(out);
  WriteNumber(output, total, kBytesPattern, 16);
  Write(out, " ");
  EndStatement(out);
  WriteNumber(output, MByteOf(total), kSmallPattern, 7);
  Write(out, " ");
  EndStatement(out);
  WriteTimeColumn(output, totals.Seconds);
  Write(out, " ");
  WriteNumber(output, totals.Errors, kSmallPattern, 6);
  EndLine(out);
  EndStatement(out);
  if (sumRow) PrintSeparator(output, SepDouble);
}

void PrintMonthRow(const MonthlyReport& report, ReportOutput output) {
  PrintTotalsRow(report, output, report.MonthTotals, false);
}

void PrintSumRow(const MonthlyReport& report, ReportOutput output) {
  PrintTotalsRow(report, output, report.YearTotals, true);
}

void StartReport(MonthlyReport& report, ReportOutput output) {
  report = MonthlyReport{};
  PrintSeparator(output, SepHeader);
}

void RollPeriod(MonthlyReport& report, ReportOutput output, std::string_view month, std::string_view year) {
  if (report.PrevMonth.empty()) return;
  // A change of year closes the period even when the month name is the same.
  bool newYear = !SameText(year, report.PrevYear);
  if (!newYear && SameText(month, report.PrevMonth)) return;
  PrintMonthRow(report, output);
  report.MonthTotals = {};
  if (newYear) {
    PrintSumRow(report, output);
    report.YearTotals = {};
  }
}

void AddLineTotals(MonthlyReport& report, std::string_view month, std::string_view year, const TrafficTotals& line) {
  // The line goes into both sums, so clearing the month leaves the year's running total intact.
  AddTotals(report.MonthTotals, line);
  AddTotals(report.YearTotals, line);
  if (!SameText(report.PrevMonth, month)) report.PrevMonth.assign(month);
  if (!SameText(report.PrevYear, year)) report.PrevYear.assign(year);
}

// Without any added line this still prints both rows, with empty month and year names.
void FinishReport(MonthlyReport& report, ReportOutput output) {
  PrintMonthRow(report, output);
  PrintSumRow(report, output);
}

}  // namespace zevranto
