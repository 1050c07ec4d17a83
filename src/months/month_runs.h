// The months view: the runs of records of one period in log order. A run ends where a
// record of another period follows it (a record with an empty month text ends none); its
// row is labelled by the period of its last record, and a Sum row follows it where the
// next run's group differs. The period is the month and year texts, and the group the
// year; with days, the period is the day, month and year texts, and the group the month
// and year texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "months/closed_rows.h"
#include "months/costs.h"
#include "months/summary.h"
#include "months/sums.h"
#include "records/tariff.h"

namespace zevranto {

// What a row of the runs is: a month with a Sum row per year, or a day with one per month.
enum class RunRows { Months, Days };

// What a Sum row adds up: its group's sums, calls and records so far.
struct GroupSums {
  TrafficTotals Sums;
  CallCosts Calls = 0;
  std::int64_t Records = 0;
};

struct MonthRun {
  TrafficTotals Sums;
  std::int64_t Records = 0;
  CallCosts Calls = 0;
  PeriodKey First, Last;  // of its first and of its last record
  // Of its group up to its end, from where the group begins in the summary; for the run
  // that is open, the summary's own group sums hold that, and this is set when it closes.
  GroupSums Group;
  bool SumFollows = false;  // its group ends after it
};

class MonthRuns final : public Summary {
 public:
  // With a tariff, each row has a cost: a month its calls, fee and charges, and a year's
  // Sum row the sum of its rows' costs; a day its calls alone, and a month's Sum row what
  // the month's row costs.
  explicit MonthRuns(const Tariff* tariff = nullptr, RunRows rows = RunRows::Months) : tariff_(tariff), rows_(rows) {}
  // Both are called for every record: inlined where the pass knows the view's type.
  void Roll(PeriodKey period, Renderer* renderer) override {
    if (open_ && !SameRow(period, runs_.back().Last)) RollOn(period, renderer);
  }
  void Add(std::string_view line, PeriodKey period, const CallTotals& call) override;
  void Finish(Renderer& renderer, const RunStatistics& statistics) override;

  // Joins the summary of the stretch that follows, as one pass over both stretches would
  // have counted them; returns where the next summary's first run stands now. Raises
  // EInvalidOp when a sum leaves the range.
  std::size_t Merge(MonthRuns&& next);

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<MonthRuns>(tariff_, rows_); }
  bool MergesSafely(const CallTotals& reach) const override;
  // The runs between the first (which a merge may join with the run before) and the last
  // (which may take more records) are closed, and so are the Sum rows of the groups that
  // begin inside the stretch; kept are the first, the last, and the run that ends the first
  // group, whose Sum row takes the sums of the stretch before.
  void CloseRowsInto(ClosedRows& closed) override;
  bool MergeAndTell(Summary&& next, ClosedRows& closed, Renderer& renderer) override;

  const std::vector<MonthRun>& Runs() const { return runs_; }

 private:
  // What the rows closed after a kept run do to its group's cost: they begin a group of
  // their own, whose cost up to their end it is, or go on with the kept run's group, to
  // whose cost they add it.
  struct Ahead {
    Money Cost = 0;
    bool BeginsGroup = false;
  };
  ClosedRow RowOf(const MonthRun& run) const;
  ClosedRow SumRowOf(const MonthRun& run, Money groupCost) const;
  // The run's row, and its Sum row when one follows; EInvalidOp for a Total or a cost
  // beyond the range, before the renderer hears of the row, or for the group's cost, after.
  void Tell(const MonthRun& run, bool sumFollows, Renderer& renderer);
  // Whether the cost of a group that goes on through rows closed ahead stays in range there,
  // from the runs told from here on (those of the next summary from first on).
  bool AheadCostsFit(std::size_t first, const std::array<Ahead, 2>& ahead, const ClosedRows& closed) const;
  Money RowCost(const MonthRun& run) const;
  // Whether the two records are of one row, and of one group.
  bool SameRow(const PeriodKey& a, const PeriodKey& b) const {
    return a.Month == b.Month && a.Year == b.Year && (rows_ == RunRows::Months || a.Day == b.Day);
  }
  bool SameGroup(const PeriodKey& a, const PeriodKey& b) const {
    return a.Year == b.Year && (rows_ == RunRows::Months || a.Month == b.Month);
  }
  // A record of another row than the open run's.
  void RollOn(PeriodKey period, Renderer* renderer);
  // A Sum row costs the sum of its rows' costs (a year of months).
  bool CostsAddUp() const { return rows_ == RunRows::Months; }
  // The open run's group sums, set in it.
  void SealOpenRun();
  // The last run, which has closed, handed over as rows or kept.
  void Close();

  const Tariff* tariff_;
  RunRows rows_;
  Money groupCost_ = 0;  // of the rows of the group told so far, where costs add up
  std::vector<MonthRun> runs_;
  bool open_ = false;  // the last run takes the next record
  GroupSums group_;  // of the group of the last run, from where it begins in the summary
  std::array<Ahead, 2> ahead_;  // after the first and the second kept run, where rows are closed
  // Where rows are closed: into which of its stretches, and whether the first group has ended.
  struct Closing {
    ClosedRows* Rows = nullptr;
    std::size_t At = 0;
    bool GroupBegun = false;
  } closing_;
};

// The run's group sums are set once, where it closes: a record adds to the open run's own
// sums and to the group's.
inline void MonthRuns::Add(std::string_view, PeriodKey period, const CallTotals& call) {
  const TrafficTotals& counters = call;
  TrafficTotals group = SumOf(group_.Sums, counters);
  if (open_) {
    MonthRun& run = runs_.back();
    run.Sums = SumOf(run.Sums, counters);
    ++run.Records;
    run.Last = period;
    run.Calls += call.Cost;
  } else {
    runs_.push_back({counters, 1, call.Cost, period, period, {}, false});
    open_ = true;
  }
  group_.Sums = group;
  group_.Calls += call.Cost;
  ++group_.Records;
}

}  // namespace zevranto
