#include "months/month_runs.h"

#include "base/failure.h"
#include "io/signals.h"
#include "months/sums.h"

namespace zevranto {

static bool EmptyMonthText(const PeriodKey& period) { return (period.Month >> 32) == 0; }

static PeriodRow RowOf(std::string_view month, std::string_view year, const TrafficTotals& totals) {
  PeriodRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Month = month;
  row.Year = year;
  return row;
}

Money MonthRuns::RowCost(const MonthRun& run) const {
  return tariff_ ? MonthRowCost(*tariff_, run.Calls, run.Sums, run.Records) : 0;
}

void MonthRuns::TellUntilBeyond(const MonthRun& block, Renderer& renderer, const Ahead& ahead) {
  std::string_view text = ahead.Text;
  std::size_t from = block.RowFrom;
  for (std::size_t i = block.EndsFrom; i < block.EndsTo; ++i) {
    const RowEnd& row = ahead.RowEnds[i];
    renderer.RowsAhead(text.substr(from, row.To - from));
    yearCost_ = CheckedCost(yearCost_, row.Cost);
    from = row.To;
  }
  RaiseInvalidOp();  // the block's sum was beyond the range, so one of its rows was
}

void MonthRuns::Tell(MonthRun& run, bool sumFollows, Renderer& renderer, const Ahead& ahead) {
  std::string_view text = ahead.Text;
  if (run.Block) {
    if (!run.FirstYear) {
      renderer.RowsAhead(text.substr(run.RowFrom, run.RowTo - run.RowFrom));
      yearCost_ = run.Cost;
    } else if (Money after; !__builtin_add_overflow(yearCost_, run.Cost, &after)) {
      renderer.RowsAhead(text.substr(run.RowFrom, run.RowTo - run.RowFrom));
      yearCost_ = after;
    } else {
      TellUntilBeyond(run, renderer, ahead);
    }
    return;
  }
  char month[4], year[4];
  if (run.RowTo > run.RowFrom) {
    renderer.RowsAhead(text.substr(run.RowFrom, run.RowTo - run.RowFrom));
  } else {
    PeriodRow row = RowOf(UnpackedText(run.Last.Month, month), UnpackedText(run.Last.Year, year), run.Sums);
    row.Totals.Cost = run.Cost = RowCost(run);  // kept, for a row put together ahead of its turn
    renderer.MonthEnded(row);
  }
  yearCost_ = CheckedCost(yearCost_, run.Cost);  // the row that takes it out of range stands
  if (!sumFollows) return;
  if (run.SumTo > run.SumFrom) {
    renderer.RowsAhead(text.substr(run.SumFrom, run.SumTo - run.SumFrom));
  } else {
    PeriodRow row = RowOf({}, UnpackedText(run.Last.Year, year), run.YearSums);
    row.Totals.Cost = yearCost_;
    renderer.YearEnded(row);
  }
  yearCost_ = 0;
}

// The runs between the first (which a merge may join with the run before) and the last
// (which may take more records) are complete; so are the Sum rows of the years that begin
// inside the stretch (the first year's sums take those of the stretch before).
// Costs are never below 0, so a year's cost that leaves the range here does so in one pass
// too, wherever the year began: the piece goes to that pass.
void MonthRuns::RowsAhead(Renderer& rows, Output& out, std::string& text) {
  text.clear();
  bool yearBegunHere = !runs_.empty() && runs_.front().YearEndsAfter;
  yearCost_ = 0;
  for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
    MonthRun& run = runs_[i];
    run.RowFrom = text.size();
    Tell(run, false, rows);
    out.Flush();
    run.RowTo = text.size();
    if (run.YearEndsAfter && yearBegunHere) {
      run.SumFrom = text.size();
      char year[4];
      PeriodRow sum = RowOf({}, UnpackedText(run.Last.Year, year), run.YearSums);
      sum.Totals.Cost = yearCost_;
      rows.YearEnded(sum);
      out.Flush();
      run.SumTo = text.size();
    }
    if (run.YearEndsAfter) yearCost_ = 0;
    run.YearCost = yearCost_;
    yearBegunHere = yearBegunHere || run.YearEndsAfter;
  }
  // The runs between are blocks of text, but for the one whose Sum row the merge tells (the
  // end of the first year, whose sums take those of the stretch before). A block of the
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
    bool yearBegun = runs_.front().YearEndsAfter;
    for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
      const MonthRun& run = runs_[i];
      bool firstYear = !yearBegun;
      yearBegun = yearBegun || run.YearEndsAfter;
      if (run.YearEndsAfter && run.SumTo == run.SumFrom) {
        endBlock();
        kept.push_back(run);
        continue;
      }
      if (!open) {
        block = MonthRun{};
        block.Block = true;
        block.FirstYear = firstYear;
        block.RowFrom = run.RowFrom;
        block.EndsFrom = block.EndsTo = ahead_.RowEnds.size();
      }
      open = true;
      block.RowTo = run.SumTo > run.SumFrom ? run.SumTo : run.RowTo;
      if (!firstYear) {
        block.Cost = run.YearCost;
      } else if (tariff_) {
        block.Cost = CheckedCost(block.Cost, run.Cost);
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
  bool newYear = period.Year != last.Last.Year;
  if (!newYear && period.Month == last.Last.Month) return;
  last.YearEndsAfter = newYear;
  if (renderer) {
    Tell(last, newYear, *renderer);
    runs_.clear();
  }
  open_ = false;
  if (newYear) year_ = {};
}

void MonthRuns::Add(std::string_view, PeriodKey period, const TrafficTotals& record) {
  TrafficTotals counters = record;
  counters.Cost = 0;
  TrafficTotals year = SumOf(year_, counters);
  if (open_) {
    MonthRun& run = runs_.back();
    run.Sums = SumOf(run.Sums, counters);
    ++run.Records;
    run.Last = period;
    run.Calls += record.Cost;
  } else {
    runs_.push_back({counters, 1, period, period, {}, false});
    runs_.back().Calls = record.Cost;
    open_ = true;
  }
  year_ = year;
  runs_.back().YearSums = year_;
}

void MonthRuns::Merge(MonthRuns&& next) {
  if (next.runs_.empty()) return;
  if (runs_.empty()) {
    // Its runs, not its tariff (the pass's threads read this one's for Fresh) nor the cost
    // of the rows told so far, which the next summary's runs follow.
    runs_ = std::move(next.runs_);
    open_ = next.open_;
    year_ = next.year_;
    return;
  }
  MonthRun& last = runs_.back();
  const MonthRun& first = next.runs_.front();
  // Where one pass would not have rolled: the two runs are one.
  bool join = open_ && (EmptyMonthText(last.Last) || last.Last == first.First);
  bool newYear = !join && last.Last.Year != first.First.Year;
  // The next summary's first year goes on with this one's, up to where it ends.
  TrafficTotals carried = newYear ? TrafficTotals{} : year_;
  bool yearEnds = false;
  for (MonthRun& run : next.runs_) {
    run.YearSums = SumOf(carried, run.YearSums);
    if ((yearEnds = run.YearEndsAfter)) break;
  }
  if (!yearEnds) next.year_ = SumOf(carried, next.year_);
  std::size_t from = 0;
  if (join) {
    last.Sums = SumOf(last.Sums, first.Sums);
    last.Records += first.Records;
    last.Calls += first.Calls;
    last.Last = first.Last;
    last.YearSums = first.YearSums;
    last.YearEndsAfter = first.YearEndsAfter;
    from = 1;
  } else {
    last.YearEndsAfter = newYear;
  }
  runs_.insert(runs_.end(), next.runs_.begin() + static_cast<std::ptrdiff_t>(from), next.runs_.end());
  open_ = next.open_;
  year_ = next.year_;
}

bool MonthRuns::MergesSafely(const TrafficTotals& reach) const {
  if (!WithinReach(year_, reach)) return false;
  return !open_ || WithinReach(runs_.back().Sums, reach);
}

void MonthRuns::MergeAndTell(Summary&& next, Renderer& renderer) {
  Ahead ahead = std::move(static_cast<MonthRuns&>(next).ahead_);
  Merge(std::move(static_cast<MonthRuns&>(next)));
  // Every run but the last is closed: told, and gone. Only the next summary's runs can have
  // rows put together ahead, and the last of them has none.
  if (runs_.size() < 2) return;
  for (std::size_t i = 0; i + 1 < runs_.size(); ++i) {
    if (i % kRowsPerLook == 0) RaiseIfInterrupted();
    Tell(runs_[i], runs_[i].YearEndsAfter, renderer, ahead);
  }
  runs_.erase(runs_.begin(), runs_.end() - 1);
}

// The last row and its Sum row stand whether or not any record was counted.
void MonthRuns::Finish(Renderer& renderer, const RunStatistics& statistics) {
  if (runs_.empty()) runs_.push_back({});
  for (std::size_t i = 0; i + 1 < runs_.size(); ++i) Tell(runs_[i], runs_[i].YearEndsAfter, renderer);
  Tell(runs_.back(), true, renderer);
  renderer.End(statistics);
}

}  // namespace zevranto
