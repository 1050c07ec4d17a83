// A view of the log is a summary of a stretch of consecutive lines: a record is added to
// it, it is merged with the summary of the stretch that follows (in the view's own type),
// and at the end it tells a renderer what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "months/closed_rows.h"
#include "months/renderer.h"
#include "records/record_fields.h"
#include "records/traffic_totals.h"

namespace zevranto {

class Summary {
 public:
  virtual ~Summary() = default;
  // Before a record's counters are read: the rows that the record closes are told now (with
  // a renderer) or kept closed (without), so that they stand before a failure of its own.
  virtual void Roll(PeriodKey, Renderer*) {}
  // The record's counters and its call's cost; EInvalidOp when a sum leaves the range, and
  // nothing is added.
  virtual void Add(std::string_view line, PeriodKey period, const CallTotals& call) = 0;
  // Everything not yet told, then the end.
  virtual void Finish(Renderer& renderer, const RunStatistics& statistics) = 0;

  // For a stretch that follows: an empty summary of the same view.
  virtual std::unique_ptr<Summary> Fresh() const = 0;
  // Whether a summary that follows, whose counters and costs reach at most reach in
  // magnitude per member, can be merged without a sum leaving the range anywhere in between; where not,
  // its records are to be added one by one, so that a failure names its record.
  virtual bool MergesSafely(const CallTotals& reach) const = 0;
  // In a piece's thread, before its first record: from now on, the rows that no merge can
  // change are handed over into closed as values, in log order, as they close, and given
  // up here (EInvalidOp where one leaves the range).
  virtual void CloseRowsInto(ClosedRows&) {}
  // Merges next (of the same view) and tells what can no longer change, with the rows that
  // next closed at their turn. Where those rows would take a sum beyond the range, nothing
  // is told, this summary stays as it was, and false is returned: next's records are to be
  // added one by one. Where memory runs out (std::bad_alloc), this summary and the renderer
  // are left as they were.
  virtual bool MergeAndTell(Summary&& next, ClosedRows& closed, Renderer& renderer) = 0;
};

// The magnitudes of the counters and costs of calls added up, each at most the signed 64-bit
// maximum (it stops there): how far a stretch's calls can move a sum.
void AddReach(CallTotals& reach, const CallTotals& call);
// Whether a sum of the magnitude of base can go reach further and stay in range: each
// counter, and with calls' sums their cost too.
bool WithinReach(const TrafficTotals& base, const TrafficTotals& reach);
bool WithinReach(const CallTotals& base, const CallTotals& reach);

}  // namespace zevranto
