// The sums of counters, checked against the signed 64-bit range, and the values a row
// derives from them.
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "months/renderer.h"
#include "records/record_format.h"
#include "records/traffic_totals.h"

namespace zevranto {

// a + b; EInvalidOp when it leaves the signed 64-bit range. Every counter's sum and every
// sum of money in 64 bits is checked by it.
std::int64_t CheckedSum(std::int64_t a, std::int64_t b);

// The sums of each counter (and of the calls' costs); EInvalidOp when one leaves the signed
// 64-bit range. The counters' sum is made for every record: here, where it is inlined.
inline TrafficTotals SumOf(const TrafficTotals& totals, const TrafficTotals& line) {
  TrafficTotals sum;
  bool beyond = false;
  for (auto member : kCounterMembers) beyond |= __builtin_add_overflow(totals.*member, line.*member, &(sum.*member));
  if (beyond) RaiseInvalidOp();
  return sum;
}
CallTotals SumOf(const CallTotals& totals, const CallTotals& call);

// Received + Sent; EInvalidOp when it leaves the signed 64-bit range.
std::int64_t TotalOf(const TrafficTotals& totals);

// Every begun minute of the seconds counted as a whole one; EInvalidOp when seconds + 59
// leaves the signed 64-bit range.
std::int64_t BegunMinutes(std::int64_t seconds);

}  // namespace zevranto
