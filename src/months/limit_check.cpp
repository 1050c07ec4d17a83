#include "months/limit_check.h"

#include "months/sums.h"

namespace zevranto {

namespace {

// Each figure only where a limit or a charge needs it, as a row reckons it.
bool NeedsMinutes(const Tariff& tariff) { return tariff.LimitMinutes || (tariff.LimitCost && tariff.MinutePrice > 0); }
bool NeedsMByte(const Tariff& tariff) { return tariff.LimitMByte || (tariff.LimitCost && tariff.MBytePrice > 0); }

}  // namespace

TrafficTotals LimitCheckTotals::Needed(const TrafficTotals& counters) const {
  TrafficTotals needed;
  if (NeedsMinutes(tariff_)) needed.Seconds = counters.Seconds;
  if (NeedsMByte(tariff_)) {
    needed.Received = counters.Received;
    needed.Sent = counters.Sent;
  }
  return needed;
}

void LimitCheckTotals::Add(std::string_view, PeriodKey, const CallTotals& call) {
  sums_ = SumOf(sums_, Needed(call));
  calls_ += call.Cost;
  ++records_;
}

bool LimitCheckTotals::MergesSafely(const CallTotals& reach) const { return WithinReach(sums_, Needed(reach)); }

bool LimitCheckTotals::MergeAndTell(Summary&& next, ClosedRows&, Renderer&) {
  auto& other = static_cast<LimitCheckTotals&>(next);
  sums_ = SumOf(sums_, other.sums_);
  calls_ += other.calls_;
  records_ += other.records_;
  return true;
}

void LimitCheckTotals::Finish(Renderer& renderer, const RunStatistics& statistics) {
  renderer.MonthChecked(CheckMonth(tariff_, month_, now_, sums_, calls_, records_));
  renderer.End(statistics);
}

namespace {

LimitCheck Checked(LimitMeasure measure, std::int64_t value, std::int64_t limit, std::optional<WideFigure> estimate) {
  LimitCheck check;
  check.Measure = measure;
  check.Value = value;
  check.Limit = limit;
  check.Percent = RoundedQuotient(static_cast<WideFigure>(value) * 100, limit);
  check.Estimate = estimate;
  if (estimate) check.EstimatePercent = RoundedQuotient(*estimate * 100, limit);
  check.Over = value > limit;
  check.EstimatedOver = !check.Over && estimate && *estimate > limit;
  return check;
}

// The begun minutes and the MByte of 64-bit sums, which a row's Time and Total fail on
// beyond the range (seconds + 59, Received + Sent): here in 128 bits, never beyond it.
std::int64_t ExactMinutes(std::int64_t seconds) {
  return static_cast<std::int64_t>((static_cast<WideFigure>(seconds) + 59) / 60);  // toward zero, as a row's
}
std::int64_t ExactMByte(const TrafficTotals& sums) {
  return static_cast<std::int64_t>(RoundedQuotient(static_cast<WideFigure>(sums.Received) + sums.Sent, 1048576));
}

}  // namespace

MonthNumber MonthOf(const LocalTime& time) { return MonthNumber::Of(time.Year, time.Month); }

MonthCheck CheckMonth(const Tariff& tariff, MonthNumber month, const LocalTime& now, const TrafficTotals& sums,
                      CallCosts calls, std::int64_t records) {
  // The share of the month gone by, part of whole: all of a month that has ended; none of
  // one to come, nor of the current one on its first day.
  bool ended = month < MonthOf(now);
  bool estimated = ended || (month == MonthOf(now) && now.Day >= 2);
  WideFigure whole = 1, part = 1;
  if (!ended && estimated) {
    whole = static_cast<WideFigure>(month.Days()) * 86400;
    part = static_cast<WideFigure>(now.Day - 1) * 86400 + now.Hour * 3600 + now.Minute * 60 + now.Second;
  }
  // A 64-bit figure (the calls' costs too, once the month's cost is within the range) times
  // at most 31 days of seconds: within 128 bits.
  auto scaled = [&](WideFigure value) { return RoundedQuotient(value * whole, part); };
  auto estimate = [&](std::int64_t value) -> std::optional<WideFigure> {
    if (!estimated) return std::nullopt;
    return scaled(value);
  };

  std::int64_t minutes = NeedsMinutes(tariff) ? ExactMinutes(sums.Seconds) : 0;
  std::int64_t mbyte = NeedsMByte(tariff) ? ExactMByte(sums) : 0;

  MonthCheck check;
  check.Month = month;
  if (tariff.LimitMinutes)
    check.Checks.push_back(Checked(LimitMeasure::Minutes, minutes, *tariff.LimitMinutes, estimate(minutes)));
  if (tariff.LimitMByte)
    check.Checks.push_back(Checked(LimitMeasure::MByte, mbyte, *tariff.LimitMByte, estimate(mbyte)));
  if (tariff.LimitCost) {
    Money cost = records == 0 ? 0 : MonthCost(tariff, calls, minutes, mbyte);
    std::optional<WideFigure> costEstimate;
    if (ended) {
      costEstimate = Cents(cost);
    } else if (estimated) {
      WideMoney charges = PlanCharges(tariff, scaled(minutes), scaled(mbyte));
      costEstimate = RoundedQuotient(scaled(calls) + tariff.MonthlyFee + charges, kMoneyUnit / 100);
    }
    check.Checks.push_back(Checked(LimitMeasure::Cost, Cents(cost), Cents(*tariff.LimitCost), costEstimate));
  }
  return check;
}

}  // namespace zevranto
