// The --check view: the records of one month taken as one month row, checked against the
// plan's limits, with an estimate of the whole month from the part of it gone by.
#pragma once

#include <cstdint>
#include <memory>

#include "io/platform.h"
#include "months/summary.h"
#include "records/month_number.h"
#include "records/tariff.h"

namespace zevranto {

class LimitCheckTotals final : public Summary {
 public:
  LimitCheckTotals(const Tariff& tariff, MonthNumber month, const LocalTime& now)
      : tariff_(tariff), month_(month), now_(now) {}
  // EInvalidOp when a sum (the cost's too) leaves the range, and nothing is added.
  void Add(std::string_view line, PeriodKey period, const TrafficTotals& counters) override;
  void Finish(Renderer& renderer, const RunStatistics& statistics) override;

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<LimitCheckTotals>(tariff_, month_, now_); }
  bool MergesSafely(const TrafficTotals& reach) const override;
  void MergeAndTell(Summary&& next, Renderer&) override;

 private:
  const Tariff& tariff_;
  MonthNumber month_;
  LocalTime now_;
  TrafficTotals sums_;
  std::int64_t records_ = 0;
};

// The calendar month of the clock.
MonthNumber MonthOf(const LocalTime& time);

// The month's figures against the limits that the tariff sets. EInvalidOp when a figure
// or an estimate leaves the signed 64-bit range.
MonthCheck CheckMonth(const Tariff& tariff, MonthNumber month, const LocalTime& now, const TrafficTotals& sums,
                      std::int64_t records);

}  // namespace zevranto
