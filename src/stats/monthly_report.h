// The report table: a row per month in log order, a Sum row per year between rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/console.h"
#include "run/number_format.h"
#include "stats/traffic_totals.h"

namespace zevranto {

enum SeparatorStyle { SepHeader, SepSingle, SepDouble };

struct MonthlyReport {
  TrafficTotals MonthTotals;
  TrafficTotals YearTotals;
  std::string PrevMonth;  // empty while no period is open
  std::string PrevYear;
};

// The console and its separators: where every row goes and how its numbers look.
struct ReportOutput {
  Console& Out;
  const NationalSeparators& Separators;
};

void StartReport(MonthlyReport& report, ReportOutput output);
// Prints the month row, and on a change of year the Sum row, of a period that has ended.
void RollPeriod(MonthlyReport& report, ReportOutput output, std::string_view month, std::string_view year);
// Raises EInvalidOp when a total leaves the signed 64-bit range.
void AddLineTotals(MonthlyReport& report, std::string_view month, std::string_view year, const TrafficTotals& line);
void FinishReport(MonthlyReport& report, ReportOutput output);

void PrintSeparator(ReportOutput output, SeparatorStyle style);
void PrintTotalsRow(const MonthlyReport& report, ReportOutput output, const TrafficTotals& totals, bool sumRow);
void PrintMonthRow(const MonthlyReport& report, ReportOutput output);
void PrintSumRow(const MonthlyReport& report, ReportOutput output);
// Begun minutes as hours, right-aligned in four, and two-digit minutes.
void WriteTimeColumn(ReportOutput output, std::int64_t seconds);

// Total / 1048576 rounded half away from zero, exact for every 64-bit total.
std::int64_t MByteOf(std::int64_t total);

}  // namespace zevranto
