#include "months/month_runs.h"

#include <new>

#include "base/failure.h"
#include "io/signals.h"
#include "months/sums.h"

namespace zevranto {

static bool EmptyMonthText(const PeriodKey& period) { return (period.Month >> 32) == 0; }

Money MonthRuns::RowCost(const MonthRun& run) const {
  if (!tariff_) return 0;
  return rows_ == RunRows::Days ? Narrowed(run.Calls) : MonthRowCost(*tariff_, run.Calls, run.Sums, run.Records);
}

ClosedRow MonthRuns::RowOf(const MonthRun& run) const {
  return {rows_ == RunRows::Days ? RowKind::Day : RowKind::Month, run.Last, run.Sums, RowCost(run)};
}

ClosedRow MonthRuns::SumRowOf(const MonthRun& run, Money groupCost) const {
  const GroupSums& group = run.Group;
  if (rows_ == RunRows::Months) return {RowKind::YearSum, run.Last, group.Sums, groupCost};
  Money cost = tariff_ ? MonthRowCost(*tariff_, group.Calls, group.Sums, group.Records) : 0;
  return {RowKind::MonthSum, run.Last, group.Sums, cost};
}

void MonthRuns::Tell(const MonthRun& run, bool sumFollows, Renderer& renderer) {
  ClosedRow row = RowOf(run);
  TellRow(row, renderer);
  // The row that takes it out of range stands; without a tariff every cost is 0.
  if (tariff_ && CostsAddUp()) groupCost_ = CheckedSum(groupCost_, row.Cost);
  if (!sumFollows) return;
  TellRow(SumRowOf(run, groupCost_), renderer);
  groupCost_ = 0;
}

void MonthRuns::SealOpenRun() {
  if (open_) runs_.back().Group = group_;
}

void MonthRuns::RollOn(PeriodKey period, Renderer* renderer) {
  MonthRun& last = runs_.back();
  if (EmptyMonthText(last.Last)) return;  // no period is open
  bool newGroup = !SameGroup(period, last.Last);
  last.SumFollows = newGroup;
  if (renderer) {
    if (newGroup) last.Group = group_;  // for its Sum row alone: the run is gone after it
    Tell(last, newGroup, *renderer);
    runs_.clear();
  } else {
    last.Group = group_;
    if (closing_.Rows) Close();
  }
  open_ = false;
  if (newGroup) group_ = {};
}

// The sums of a group up to a run's end: those before it in the group, and its own.
static GroupSums Joined(const GroupSums& before, const GroupSums& own) {
  return {SumOf(before.Sums, own.Sums), before.Calls + own.Calls, before.Records + own.Records};
}

std::size_t MonthRuns::Merge(MonthRuns&& next) {
  if (next.runs_.empty()) return runs_.size();
  next.SealOpenRun();
  if (runs_.empty()) {
    // Its runs, not its tariff (the pass's threads read this one's for Fresh) nor the cost
    // of the rows told so far, which the next summary's runs follow.
    runs_ = std::move(next.runs_);
    open_ = next.open_;
    group_ = next.group_;
    return 0;
  }
  SealOpenRun();
  MonthRun& last = runs_.back();
  const MonthRun& first = next.runs_.front();
  // Where one pass would not have rolled: the two runs are one.
  bool join = open_ && (EmptyMonthText(last.Last) || SameRow(last.Last, first.First));
  bool newGroup = !join && !SameGroup(last.Last, first.First);
  // The next summary's first group goes on with this one's, up to where it ends.
  GroupSums carried = newGroup ? GroupSums{} : group_;
  bool groupEnds = false;
  for (MonthRun& run : next.runs_) {
    run.Group = Joined(carried, run.Group);
    if ((groupEnds = run.SumFollows)) break;
  }
  if (!groupEnds) next.group_ = Joined(carried, next.group_);
  std::size_t from = 0;
  if (join) {
    last.Sums = SumOf(last.Sums, first.Sums);
    last.Records += first.Records;
    last.Calls += first.Calls;
    last.Last = first.Last;
    last.Group = first.Group;
    last.SumFollows = first.SumFollows;
    from = 1;
  } else {
    last.SumFollows = newGroup;
  }
  std::size_t at = runs_.size() - from;
  runs_.insert(runs_.end(), next.runs_.begin() + static_cast<std::ptrdiff_t>(from), next.runs_.end());
  open_ = next.open_;
  group_ = next.group_;
  return at;
}

// The calls' costs are summed in 128 bits, unchecked until a row closes: only the counters
// can leave the range in a merge.
bool MonthRuns::MergesSafely(const CallTotals& reach) const {
  if (!WithinReach(group_.Sums, reach)) return false;
  return !open_ || WithinReach(runs_.back().Sums, reach);
}

void MonthRuns::CloseRowsInto(ClosedRows& closed) {
  for (ClosedStretch& stretch : closed.After) {
    stretch.Rows.clear();  // its room serves the next piece
    stretch.Rendered.reset();
  }
  closing_ = {&closed, 0, false};
  ahead_ = {};
}

// A Sum row of a group that begins after a kept run has the whole group here; so has its
// cost (a cost is never below 0: a group's cost that leaves the range here does so in one
// pass too, wherever the group began, and the piece goes to that pass).
void MonthRuns::Close() {
  const MonthRun& run = runs_.back();
  if (runs_.size() == 1) {  // the first: a merge may join it with the run before
    ahead_[0].BeginsGroup = closing_.GroupBegun = run.SumFollows;
    return;
  }
  if (!closing_.GroupBegun && run.SumFollows) {  // its Sum row takes the sums of the stretch before
    closing_.At = 1;
    ahead_[1].BeginsGroup = closing_.GroupBegun = true;
    return;
  }
  std::vector<ClosedRow>& rows = closing_.Rows->After[closing_.At].Rows;
  Money& cost = ahead_[closing_.At].Cost;  // of the rows of the group, from where it begins after the kept run
  rows.push_back(RowOf(run));
  if (tariff_ && CostsAddUp()) cost = CheckedSum(cost, rows.back().Cost);  // without a tariff every cost is 0
  if (run.SumFollows) {
    rows.push_back(SumRowOf(run, cost));
    cost = 0;
  }
  runs_.pop_back();
}

// Costs are never below 0, so a group's cost that leaves the range inside rows closed ahead
// does so in one pass too: that pass finds the row that takes it there.
bool MonthRuns::AheadCostsFit(std::size_t first, const std::array<Ahead, 2>& ahead, const ClosedRows& closed) const {
  if (!tariff_ || !CostsAddUp()) return true;
  Money cost = groupCost_;
  for (std::size_t i = 0; i + 1 < runs_.size(); ++i) {
    Money row = 0;
    try {
      row = RowCost(runs_[i]);
    } catch (const Failure&) {
      return true;  // the telling fails at this row, as one pass does
    }
    if (__builtin_add_overflow(cost, row, &cost)) return true;  // and so after it
    if (runs_[i].SumFollows) cost = 0;
    if (i < first || i - first >= closed.After.size() || closed.After[i - first].Empty()) continue;
    const Ahead& after = ahead[i - first];
    if (after.BeginsGroup) cost = after.Cost;
    else if (__builtin_add_overflow(cost, after.Cost, &cost)) return false;
  }
  return true;
}

bool MonthRuns::MergeAndTell(Summary&& other, ClosedRows& closed, Renderer& renderer) {
  auto& next = static_cast<MonthRuns&>(other);
  std::array<Ahead, 2> ahead = next.ahead_;
  // Made on a copy (of the run or two left open): where memory runs out, this summary and
  // the renderer stay as they were.
  MonthRuns merged(*this);
  std::size_t first = merged.Merge(std::move(next));
  if (!merged.AheadCostsFit(first, ahead, closed)) return false;
  renderer.StretchBegins();
  try {
    // Every run but the last is closed: told, and gone; after each of the next summary's
    // kept runs, the rows that it closed.
    std::vector<MonthRun>& runs = merged.runs_;
    if (runs.size() >= 2) {
      for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        if (i % kRowsPerLook == 0) RaiseIfInterrupted();
        merged.Tell(runs[i], runs[i].SumFollows, renderer);
        if (i < first || i - first >= closed.After.size() || closed.After[i - first].Empty()) continue;
        TellStretch(closed.After[i - first], renderer);
        const Ahead& after = ahead[i - first];
        if (CostsAddUp()) merged.groupCost_ = after.BeginsGroup ? after.Cost : merged.groupCost_ + after.Cost;
      }
      runs.erase(runs.begin(), runs.end() - 1);
      runs.shrink_to_fit();  // the room of a whole stretch's runs is not kept (it fails quietly)
    }
  } catch (const std::bad_alloc&) {
    renderer.DropStretch();
    throw;
  }
  // All but the tariff, which the pass's threads read for Fresh.
  groupCost_ = merged.groupCost_;
  runs_ = std::move(merged.runs_);
  open_ = merged.open_;
  group_ = merged.group_;
  return true;
}

// The last row and its Sum row stand whether or not any record was counted.
void MonthRuns::Finish(Renderer& renderer, const RunStatistics& statistics) {
  SealOpenRun();
  if (runs_.empty()) runs_.push_back({});
  for (std::size_t i = 0; i + 1 < runs_.size(); ++i) Tell(runs_[i], runs_[i].SumFollows, renderer);
  Tell(runs_.back(), true, renderer);
  renderer.End(statistics);
}

}  // namespace zevranto
