// The months view: the runs of records of one period in log order. A run ends where a
// record of another period follows it (a record with an empty month text ends none); its
// row is labelled by the period of its last record, and a Sum row follows it where the
// next run's group differs. The period is the month and year texts, and the group the
// year; with days, the period is the day, month and year texts, and the group the month
// and year texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "months/costs.h"
#include "months/summary.h"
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
  PeriodKey First, Last;  // of its first and of its last record
  GroupSums Group;  // of its group up to its end, from where the group begins in the summary
  bool SumFollows = false;  // its group ends after it
  // Its row and its Sum row as put together ahead of their turn: offsets into the
  // summary's text; empty where they are told at their turn.
  std::size_t RowFrom = 0, RowTo = 0, SumFrom = 0, SumTo = 0;
  // No run of its own: the rows of runs put together ahead, RowFrom to RowTo, told at once.
  bool Block = false;
  // A block of rows of its summary's first group, whose costs go on its group's (months
  // only); their ends and costs are RowEnds[EndsFrom, EndsTo) of the rows put together ahead.
  bool FirstGroup = false;
  std::size_t EndsFrom = 0, EndsTo = 0;
  CallCosts Calls = 0;
  // Where its row was put together ahead, the row's cost; for a block of the first group,
  // the sum of its rows' costs; for a later block, its group's cost after it.
  Money Cost = 0;
  Money GroupCost = 0;  // where put together ahead: its group's cost up to its end, in its summary
};

class MonthRuns final : public Summary {
 public:
  // With a tariff, each row has a cost: a month its calls, fee and charges, and a year's
  // Sum row the sum of its rows' costs; a day its calls alone, and a month's Sum row what
  // the month's row costs.
  explicit MonthRuns(const Tariff* tariff = nullptr, RunRows rows = RunRows::Months) : tariff_(tariff), rows_(rows) {}
  void Roll(PeriodKey period, Renderer* renderer) override;
  void Add(std::string_view line, PeriodKey period, const CallTotals& call) override;
  void Finish(Renderer& renderer, const RunStatistics& statistics) override;

  // Joins the summary of the stretch that follows, as one pass over both stretches would
  // have counted them. Raises EInvalidOp when a sum leaves the range.
  void Merge(MonthRuns&& next);

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<MonthRuns>(tariff_, rows_); }
  bool MergesSafely(const CallTotals& reach) const override;
  void MergeAndTell(Summary&& next, Renderer& renderer) override;
  void RowsAhead(Renderer& rows, Output& out, std::string& text) override;

  const std::vector<MonthRun>& Runs() const { return runs_; }

 private:
  // The run's row, and its Sum row when one follows; EInvalidOp for a Total or a cost
  // beyond the range, before the renderer hears of the row, or for the group's cost, after.
  struct RowEnd {
    std::size_t To;  // in the text
    Money Cost;
  };
  // The rows put together ahead of their turn, and the ends of those in first-group blocks.
  struct Ahead {
    std::string Text;
    std::vector<RowEnd> RowEnds;
  };
  void Tell(MonthRun& run, bool sumFollows, Renderer& renderer, const Ahead& ahead = {});
  // The Sum row of the run's group; EInvalidOp for a Total or a cost beyond the range,
  // before the renderer hears of it.
  void TellSum(const MonthRun& run, Renderer& renderer);
  // A first-group block whose costs take its group beyond the range: its rows up to the one
  // that does, then the failure.
  void TellUntilBeyond(const MonthRun& block, Renderer& renderer, const Ahead& ahead);
  Money RowCost(const MonthRun& run) const;
  // Whether the two records are of one row, and of one group.
  bool SameRow(const PeriodKey& a, const PeriodKey& b) const;
  bool SameGroup(const PeriodKey& a, const PeriodKey& b) const;
  // A Sum row costs the sum of its rows' costs (a year of months).
  bool CostsAddUp() const { return rows_ == RunRows::Months; }

  const Tariff* tariff_;
  RunRows rows_;
  Money groupCost_ = 0;  // of the rows of the group told so far, where costs add up
  std::vector<MonthRun> runs_;
  bool open_ = false;  // the last run takes the next record
  GroupSums group_;  // of the group of the last run, from where it begins in the summary
  Ahead ahead_;
};

}  // namespace zevranto
