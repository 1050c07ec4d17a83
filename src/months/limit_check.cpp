#include "months/limit_check.h"

#include "months/costs.h"
#include "months/sums.h"

namespace zevranto {

void LimitCheckTotals::Add(std::string_view, PeriodKey, const TrafficTotals& counters) {
  sums_ = SumOf(sums_, counters);
  ++records_;
}

bool LimitCheckTotals::MergesSafely(const TrafficTotals& reach) const { return WithinReach(sums_, reach); }

void LimitCheckTotals::MergeAndTell(Summary&& next, Renderer&) {
  auto& other = static_cast<LimitCheckTotals&>(next);
  sums_ = SumOf(sums_, other.sums_);
  records_ += other.records_;
}

void LimitCheckTotals::Finish(Renderer& renderer, const RunStatistics& statistics) {
  renderer.MonthChecked(CheckMonth(tariff_, month_, now_, sums_, records_));
  renderer.End(statistics);
}

namespace {

LimitCheck Checked(std::string_view measure, std::int64_t value, std::int64_t limit,
                   std::optional<std::int64_t> estimate) {
  LimitCheck check;
  check.Measure = measure;
  check.Value = value;
  check.Limit = limit;
  check.Percent = Narrowed(RoundedQuotient(static_cast<WideMoney>(value) * 100, limit));
  check.Estimate = estimate;
  if (estimate) check.EstimatePercent = Narrowed(RoundedQuotient(static_cast<WideMoney>(*estimate) * 100, limit));
  check.Over = value > limit;
  check.EstimatedOver = !check.Over && estimate && *estimate > limit;
  return check;
}

}  // namespace

MonthNumber MonthOf(const LocalTime& time) { return MonthNumber{time.Year * 12 + time.Month - 1}; }

MonthCheck CheckMonth(const Tariff& tariff, MonthNumber month, const LocalTime& now, const TrafficTotals& sums,
                      std::int64_t records) {
  // The share of the month gone by, part of whole: all of a month that has ended; none of
  // one to come, nor of the current one on its first day.
  bool ended = month < MonthOf(now);
  bool estimated = ended || (month == MonthOf(now) && now.Day >= 2);
  WideMoney whole = 1, part = 1;
  if (!ended && estimated) {
    whole = static_cast<WideMoney>(month.Days()) * 86400;
    part = static_cast<WideMoney>(now.Day - 1) * 86400 + now.Hour * 3600 + now.Minute * 60 + now.Second;
  }
  auto estimate = [&](std::int64_t value) -> std::optional<std::int64_t> {
    if (!estimated) return std::nullopt;
    return Narrowed(RoundedQuotient(static_cast<WideMoney>(value) * whole, part));
  };

  // Each figure only where a limit or a charge needs it, as a row reckons it.
  bool needMinutes = tariff.LimitMinutes || (tariff.LimitCost && tariff.MinutePrice > 0);
  bool needMByte = tariff.LimitMByte || (tariff.LimitCost && tariff.MBytePrice > 0);
  std::int64_t minutes = needMinutes ? BegunMinutes(sums.Seconds) : 0;
  std::int64_t mbyte = needMByte ? MByteOf(TotalOf(sums)) : 0;

  MonthCheck check;
  check.Month = month;
  if (tariff.LimitMinutes) check.Checks.push_back(Checked("minutes", minutes, *tariff.LimitMinutes, estimate(minutes)));
  if (tariff.LimitMByte) check.Checks.push_back(Checked("mbyte", mbyte, *tariff.LimitMByte, estimate(mbyte)));
  if (tariff.LimitCost) {
    Money cost = MonthRowCost(tariff, sums.Cost, sums, records);
    std::optional<std::int64_t> costEstimate;
    if (ended) {
      costEstimate = Cents(cost);
    } else if (estimated) {
      std::int64_t minutesEstimate = needMinutes ? *estimate(minutes) : 0;
      std::int64_t mbyteEstimate = needMByte ? *estimate(mbyte) : 0;
      WideMoney calls = RoundedQuotient(static_cast<WideMoney>(sums.Cost) * whole, part);
      costEstimate = Cents(Narrowed(calls + tariff.MonthlyFee + PlanCharges(tariff, minutesEstimate, mbyteEstimate)));
    }
    check.Checks.push_back(Checked("cost", Cents(cost), Cents(*tariff.LimitCost), costEstimate));
  }
  return check;
}

}  // namespace zevranto
