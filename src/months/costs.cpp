/*
 * Prices a month row in wide arithmetic and narrows only the finished sum, so that the range check
 * applies to the whole cost.
 */
#include "months/costs.h"

#include "months/sums.h"

namespace zevranto {

WideMoney PlanCharges(const Tariff& tariff, WideMoney minutes, WideMoney mbyte) {
  WideMoney charges = 0;
  if (tariff.MinutePrice > 0) {
    WideMoney beyond = minutes - tariff.IncludedMinutes;
    // With 100 minutes included, 130 at a price of 5 add 150; 90 add nothing and earn no credit.
    if (beyond > 0) charges += beyond * tariff.MinutePrice;
  }
  if (tariff.MBytePrice > 0) {
    WideMoney beyond = mbyte - tariff.IncludedMByte;
    if (beyond > 0) charges += beyond * tariff.MBytePrice;
  }
  return charges;
}

Money MonthRowCost(const Tariff& tariff, CallCosts calls, const TrafficTotals& totals, std::int64_t records) {
  // Leaves before MonthCost, which would charge the monthly fee even here.
  if (records == 0) return 0;
  std::int64_t minutes = tariff.MinutePrice > 0 ? BegunMinutes(totals.Seconds) : 0;
  std::int64_t mbyte = tariff.MBytePrice > 0 ? MByteOf(TotalOf(totals)) : 0;
  return MonthCost(tariff, calls, minutes, mbyte);
}

Money MonthCost(const Tariff& tariff, CallCosts calls, std::int64_t minutes, std::int64_t mbyte) {
  return Narrowed(calls + tariff.MonthlyFee + PlanCharges(tariff, minutes, mbyte));
}

}  // namespace zevranto
