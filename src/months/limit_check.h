// The --check view: the records of one month taken as one month row, checked against the
// plan's limits, with an estimate of the whole month from the part of it gone by.
#pragma once

#include <cstdint>
#include <memory>

#include "io/platform.h"
#include "months/costs.h"
#include "months/summary.h"
#include "records/month_number.h"
#include "records/tariff.h"

namespace zevranto {

class LimitCheckTotals final : public Summary {
 public:
  LimitCheckTotals(const Tariff& tariff, MonthNumber month, const LocalTime& now)
      : tariff_(tariff), month_(month), now_(now) {}
  // Only the counters that a figure needs are summed: EInvalidOp when one of their sums
  // leaves the range, and nothing is added. The calls' costs are summed without a bound,
  // and the month's cost is checked at the end, as a row's is where it closes.
  void Add(std::string_view line, PeriodKey period, const CallTotals& call) override;
  void Finish(Renderer& renderer, const RunStatistics& statistics) override;

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<LimitCheckTotals>(tariff_, month_, now_); }
  bool MergesSafely(const CallTotals& reach) const override;
  bool MergeAndTell(Summary&& next, ClosedRows&, Renderer&) override;

 private:
  // The counters that a figure needs; the others 0.
  TrafficTotals Needed(const TrafficTotals& counters) const;

  const Tariff& tariff_;
  MonthNumber month_;
  LocalTime now_;
  TrafficTotals sums_;  // of the needed counters
  CallCosts calls_ = 0;
  std::int64_t records_ = 0;
};

// The calendar month of the clock.
MonthNumber MonthOf(const LocalTime& time);

// The month's figures against the limits that the tariff sets, each exact: EInvalidOp only
// when the month's cost leaves the signed 64-bit range, as its row's would.
MonthCheck CheckMonth(const Tariff& tariff, MonthNumber month, const LocalTime& now, const TrafficTotals& sums,
                      CallCosts calls, std::int64_t records);

}  // namespace zevranto
