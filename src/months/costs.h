// What a month row costs under a tariff: its calls, the monthly fee and the charges for
// the minutes and MByte beyond what the plan includes.
#pragma once

#include <cstdint>

#include "records/tariff.h"
#include "records/traffic_totals.h"

namespace zevranto {

// The calls' costs of a row, summed without a bound: a row's cost is checked when the row
// closes, not at each call.
using CallCosts = WideMoney;

// The minute and MByte charges, each never below 0; exact for figures up to 2^64 (an
// estimate's too).
WideMoney PlanCharges(const Tariff& tariff, WideMoney minutes, WideMoney mbyte);

// A month of those calls, minutes and MByte: the calls, the fee and the charges.
// EInvalidOp when the cost leaves the signed 64-bit range.
Money MonthCost(const Tariff& tariff, CallCosts calls, std::int64_t minutes, std::int64_t mbyte);

// A month row: its calls, the fee and the charges of its totals; 0 for a row without any
// counted record. The minutes and MByte are reckoned only where they are charged, so that
// a Time beyond the range fails no row without minute-price. EInvalidOp when the cost (or
// the row's Total) leaves the signed 64-bit range.
Money MonthRowCost(const Tariff& tariff, CallCosts calls, const TrafficTotals& totals, std::int64_t records);

}  // namespace zevranto
