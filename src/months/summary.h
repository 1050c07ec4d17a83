// A view of the log is a summary of a stretch of consecutive lines: a record is added to
// it, it is merged with the summary of the stretch that follows (in the view's own type),
// and at the end it tells a renderer what it holds.
#pragma once

#include <string_view>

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
  // The record's counters; EInvalidOp when a sum leaves the range, and nothing is added.
  virtual void Add(std::string_view line, PeriodKey period, const TrafficTotals& counters) = 0;
  // Everything not yet told, then the end.
  virtual void Finish(Renderer& renderer, const RunStatistics& statistics) = 0;
};

}  // namespace zevranto
