#include "months/month_runs.h"

#include <new>

#include "base/failure.h"
#include "io/signals.h"
#include "months/sums.h"

namespace zevranto {

static bool EmptyMonthText(const PeriodKey& period) { return (period.Month >> 32) == 0; }

// The texts of a period, unpacked for a row.
struct PeriodTexts {
  char Month[4], Year[4], Day[4];
};

static PeriodRow RowOf(const PeriodKey& period, const TrafficTotals& totals, PeriodTexts& texts) {
  PeriodRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Month = UnpackedText(period.Month, texts.Month);
  row.Year = UnpackedText(period.Year, texts.Year);
  row.Day = UnpackedText(period.Day, texts.Day);
  return row;
}

bool MonthRuns::SameRow(const PeriodKey& a, const PeriodKey& b) const {
  return a.Month == b.Month && a.Year == b.Year && (rows_ == RunRows::Months || a.Day == b.Day);
}

bool MonthRuns::SameGroup(const PeriodKey& a, const PeriodKey& b) const {
  return a.Year == b.Year && (rows_ == RunRows::Months || a.Month == b.Month);
}

Money MonthRuns::RowCost(const MonthRun& run) const {
  if (!tariff_) return 0;
  return rows_ == RunRows::Days ? Narrowed(run.Calls) : MonthRowCost(*tariff_, run.Calls, run.Sums, run.Records);
}

void MonthRuns::TellUntilBeyond(const MonthRun& block, Renderer& renderer, const Ahead& ahead) {
  std::string_view text = ahead.Text;
  std::size_t from = block.RowFrom;
  for (std::size_t i = block.EndsFrom; i < block.EndsTo; ++i) {
    const RowEnd& row = ahead.RowEnds[i];
    renderer.RowsAhead(text.substr(from, row.To - from));
    groupCost_ = CheckedSum(groupCost_, row.Cost);
    from = row.To;
  }
  RaiseInvalidOp();  // the block's sum was beyond the range, so one of its rows was
}

void MonthRuns::TellSum(const MonthRun& run, Renderer& renderer) {
  PeriodTexts texts;
  PeriodRow row = RowOf(run.Last, run.Group.Sums, texts);
  row.Day = {};
  if (rows_ == RunRows::Days) {
    if (tariff_) row.Cost = MonthRowCost(*tariff_, run.Group.Calls, run.Group.Sums, run.Group.Records);
    renderer.MonthSummed(row);
  } else {
    row.Month = {};
    row.Cost = groupCost_;
    renderer.YearEnded(row);
  }
}

void MonthRuns::Tell(MonthRun& run, bool sumFollows, Renderer& renderer, const Ahead& ahead) {
  std::string_view text = ahead.Text;
  if (run.Block) {
    Money after = run.Cost;
    if (run.FirstGroup && __builtin_add_overflow(groupCost_, run.Cost, &after))
      return TellUntilBeyond(run, renderer, ahead);
    renderer.RowsAhead(text.substr(run.RowFrom, run.RowTo - run.RowFrom));
    groupCost_ = after;
    return;
  }
  if (run.RowTo > run.RowFrom) {
    renderer.RowsAhead(text.substr(run.RowFrom, run.RowTo - run.RowFrom));
  } else {
    PeriodTexts texts;
    PeriodRow row = RowOf(run.Last, run.Sums, texts);
    row.Cost = run.Cost = RowCost(run);  // kept, for a row put together ahead of its turn
    if (rows_ == RunRows::Days) {
      renderer.DayEnded(row);
    } else {
      row.Day = {};
      renderer.MonthEnded(row);
    }
  }
  // The row that takes it out of range stands.
  if (CostsAddUp()) groupCost_ = CheckedSum(groupCost_, run.Cost);
  if (!sumFollows) return;
  if (run.SumTo > run.SumFrom) renderer.RowsAhead(text.substr(run.SumFrom, run.SumTo - run.SumFrom));
  else TellSum(run, renderer);
  groupCost_ = 0;
}

// The runs between the first (which a merge may join with the run before) and the last
// (which may take more records) are complete; so are the Sum rows of the groups that begin
// inside the stretch (the first group's sums take those of the stretch before).
// Costs are never below 0, so a year's cost that leaves the range here does so in one pass
// too, wherever the year began: the piece goes to that pass.
void MonthRuns::RowsAhead(Renderer& rows, Output& out, std::string& text) {
  text.clear();
  bool groupBegunHere = !runs_.empty() && runs_.front().SumFollows;
  groupCost_ = 0;
  for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
    MonthRun& run = runs_[i];
    run.RowFrom = text.size();
    Tell(run, false, rows);
    out.Flush();
    run.RowTo = text.size();
    if (run.SumFollows && groupBegunHere) {
      run.SumFrom = text.size();
      TellSum(run, rows);
      out.Flush();
      run.SumTo = text.size();
    }
    if (run.SumFollows) groupCost_ = 0;
    run.GroupCost = groupCost_;
    groupBegunHere = groupBegunHere || run.SumFollows;
  }
  // The runs between are blocks of text, but for the one whose Sum row the merge tells (the
  // end of the first group, whose sums take those of the stretch before). A block of the
  // first year keeps its rows' ends and costs, for the rare year whose cost leaves the range
  // inside it (the sum of its costs is beyond, or a cost is the thread's failure: a cost is
  // never below 0, so one pass fails there too).
  ahead_.RowEnds.clear();
  if (runs_.size() > 2) {
    std::vector<MonthRun> kept;
    kept.push_back(runs_.front());
    MonthRun block;
    bool open = false;
    auto endBlock = [&] {
      if (open && block.RowTo > block.RowFrom) kept.push_back(block);
      open = false;
    };
    bool groupBegun = runs_.front().SumFollows;
    for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
      const MonthRun& run = runs_[i];
      bool firstGroup = !groupBegun;
      groupBegun = groupBegun || run.SumFollows;
      if (run.SumFollows && run.SumTo == run.SumFrom) {
        endBlock();
        kept.push_back(run);
        continue;
      }
      if (!open) {
        block = MonthRun{};
        block.Block = true;
        block.FirstGroup = firstGroup;
        block.RowFrom = run.RowFrom;
        block.EndsFrom = block.EndsTo = ahead_.RowEnds.size();
      }
      open = true;
      block.RowTo = run.SumTo > run.SumFrom ? run.SumTo : run.RowTo;
      if (!firstGroup) {
        block.Cost = run.GroupCost;
      } else if (tariff_ && CostsAddUp()) {
        block.Cost = CheckedSum(block.Cost, run.Cost);
        ahead_.RowEnds.push_back({run.RowTo, run.Cost});
        block.EndsTo = ahead_.RowEnds.size();
      }
    }
    endBlock();
    kept.push_back(runs_.back());
    runs_ = std::move(kept);
  }
  ahead_.Text = std::move(text);
  text.clear();
}

void MonthRuns::Roll(PeriodKey period, Renderer* renderer) {
  if (!open_) return;
  MonthRun& last = runs_.back();
  if (EmptyMonthText(last.Last)) return;  // no period is open
  bool newGroup = !SameGroup(period, last.Last);
  if (!newGroup && SameRow(period, last.Last)) return;
  last.SumFollows = newGroup;
  if (renderer) {
    Tell(last, newGroup, *renderer);
    runs_.clear();
  }
  open_ = false;
  if (newGroup) group_ = {};
}

// The sums of a group up to a run's end: those before it in the group, and its own.
static GroupSums Joined(const GroupSums& before, const GroupSums& own) {
  return {SumOf(before.Sums, own.Sums), before.Calls + own.Calls, before.Records + own.Records};
}

void MonthRuns::Add(std::string_view, PeriodKey period, const CallTotals& call) {
  const TrafficTotals& counters = call;
  TrafficTotals group = SumOf(group_.Sums, counters);
  if (open_) {
    MonthRun& run = runs_.back();
    run.Sums = SumOf(run.Sums, counters);
    ++run.Records;
    run.Last = period;
    run.Calls += call.Cost;
  } else {
    runs_.push_back({counters, 1, period, period, {}, false});
    runs_.back().Calls = call.Cost;
    open_ = true;
  }
  group_.Sums = group;
  group_.Calls += call.Cost;
  ++group_.Records;
  runs_.back().Group = group_;
}

void MonthRuns::Merge(MonthRuns&& next) {
  if (next.runs_.empty()) return;
  if (runs_.empty()) {
    // Its runs, not its tariff (the pass's threads read this one's for Fresh) nor the cost
    // of the rows told so far, which the next summary's runs follow.
    runs_ = std::move(next.runs_);
    open_ = next.open_;
    group_ = next.group_;
    return;
  }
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
  runs_.insert(runs_.end(), next.runs_.begin() + static_cast<std::ptrdiff_t>(from), next.runs_.end());
  open_ = next.open_;
  group_ = next.group_;
}

// The calls' costs are summed in 128 bits, unchecked until a row closes: only the counters
// can leave the range in a merge.
bool MonthRuns::MergesSafely(const CallTotals& reach) const {
  if (!WithinReach(group_.Sums, reach)) return false;
  return !open_ || WithinReach(runs_.back().Sums, reach);
}

void MonthRuns::MergeAndTell(Summary&& next, Renderer& renderer) {
  Ahead ahead = std::move(static_cast<MonthRuns&>(next).ahead_);
  // Made on a copy (of the run or two left open): where memory runs out, this summary and
  // the renderer stay as they were.
  MonthRuns merged(*this);
  renderer.StretchBegins();
  try {
    merged.Merge(std::move(static_cast<MonthRuns&>(next)));
    // Every run but the last is closed: told, and gone. Only the next summary's runs can
    // have rows put together ahead, and the last of them has none.
    std::vector<MonthRun>& runs = merged.runs_;
    if (runs.size() >= 2) {
      for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        if (i % kRowsPerLook == 0) RaiseIfInterrupted();
        merged.Tell(runs[i], runs[i].SumFollows, renderer, ahead);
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
  ahead_ = std::move(merged.ahead_);
}

// The last row and its Sum row stand whether or not any record was counted.
void MonthRuns::Finish(Renderer& renderer, const RunStatistics& statistics) {
  if (runs_.empty()) runs_.push_back({});
  for (std::size_t i = 0; i + 1 < runs_.size(); ++i) Tell(runs_[i], runs_[i].SumFollows, renderer);
  Tell(runs_.back(), true, renderer);
  renderer.End(statistics);
}

}  // namespace zevranto
