// The totals per connection, in order of first appearance: the CN= values compared as the
// connection filter compares them, a to z in any case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "months/renderer.h"
#include "records/traffic_totals.h"

namespace zevranto {

struct ConnectionTotals {
  struct Entry {
    std::string Name;  // as first seen; empty for the records without a CN= value
    TrafficTotals Totals;
  };
  std::vector<Entry> Entries;
  std::unordered_map<std::string, std::size_t> IndexByKey;
  std::string Key;  // reused, so that a record allocates nothing once its name is known
  TrafficTotals All;
};

// Raises EInvalidOp when a sum leaves the signed 64-bit range; nothing is added then.
void AddConnectionTotals(ConnectionTotals& totals, std::string_view name, const TrafficTotals& line);

// The names, the rows and their total, then the end. Raises EInvalidOp when a row's Total
// leaves the signed 64-bit range, before the renderer is told of that row.
void FinishConnections(const ConnectionTotals& totals, Renderer& renderer, const RunStatistics& statistics);

}  // namespace zevranto
