// The aggregation of the counted records into month and year totals, in log order: a
// period ends when a record of another month or year comes, and the renderer is told.
#pragma once

#include <cstdint>

#include "months/renderer.h"
#include "records/record_fields.h"
#include "records/traffic_totals.h"

namespace zevranto {

struct MonthlyTotals {
  TrafficTotals Month;
  TrafficTotals Year;
  PeriodKey Prev;  // of the last record counted; an empty month text: no period is open
};

// Ends the open month (and year) when the record belongs to another period. Called before
// the record's counters are read, so that the rows it closes stand before any failure of
// the record. Raises EInvalidOp when a row's Total leaves the signed 64-bit range; the
// renderer is not told of that row.
void RollPeriod(MonthlyTotals& totals, Renderer& renderer, PeriodKey period);
inline void RollPeriod(MonthlyTotals& totals, Renderer& renderer, const LinePeriod& period) {
  RollPeriod(totals, renderer, KeyOf(period));
}

// Raises EInvalidOp when a sum leaves the signed 64-bit range; nothing is added then.
void AddLineTotals(MonthlyTotals& totals, PeriodKey period, const TrafficTotals& line);
inline void AddLineTotals(MonthlyTotals& totals, const LinePeriod& period, const TrafficTotals& line) {
  AddLineTotals(totals, KeyOf(period), line);
}

// The last month and year, whether or not any record was counted, then the end.
void FinishMonths(MonthlyTotals& totals, Renderer& renderer, const RunStatistics& statistics);

// Every begun minute of the seconds counted as a whole one; EInvalidOp when seconds + 59
// leaves the signed 64-bit range.
std::int64_t BegunMinutes(std::int64_t seconds);

// Total / 1048576 rounded half away from zero, exact for every 64-bit total.
std::int64_t MByteOf(std::int64_t total);

// The four sums; EInvalidOp when one leaves the signed 64-bit range.
TrafficTotals SumOf(const TrafficTotals& totals, const TrafficTotals& line);

// Received + Sent; EInvalidOp when it leaves the signed 64-bit range.
std::int64_t TotalOf(const TrafficTotals& totals);

}  // namespace zevranto
