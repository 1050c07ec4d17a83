// The summary of a view as its own type, for the loops that give it every record: its Roll
// and Add are then called without a virtual call, and inlined where they can be.
#pragma once

#include "months/connection_totals.h"
#include "months/month_runs.h"
#include "months/summary.h"

namespace zevranto {

template <typename Body>
void WithViewType(Summary& summary, Body&& body) {
  if (auto* months = dynamic_cast<MonthRuns*>(&summary)) return body(*months);
  if (auto* connections = dynamic_cast<ConnectionTotals*>(&summary)) return body(*connections);
  body(summary);
}

}  // namespace zevranto
