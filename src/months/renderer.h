// What the aggregation tells a renderer: the report begins, a month ended, a year ended
// (or, per connection, the connections' totals), the report ends. A renderer turns these into the table (or another
// form) and writes it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "records/traffic_totals.h"

namespace zevranto {

// The totals of a period that has ended, with the values derived from them.
struct PeriodRow {
  std::string_view Month;  // the month text; empty for a year
  std::string_view Year;
  TrafficTotals Totals;
  std::int64_t Total = 0;  // Received + Sent
  std::int64_t MByte = 0;  // Total in units of 1048576 bytes, rounded half away from zero
};

// The totals of one connection (or of all of them), with the values derived from them.
struct ConnectionRow {
  std::string_view Name;  // the CN= value as first seen, quotes included; empty: none
  TrafficTotals Totals;
  std::int64_t Total = 0;
  std::int64_t MByte = 0;
};

struct RunStatistics {
  std::int64_t LinesRead = 0;
  std::int64_t LinesProcessed = 0;
  std::int64_t ElapsedMilliseconds = 0;
};

// Every method does nothing unless a renderer needs it.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Begin() {}
  virtual void MonthEnded(const PeriodRow&) {}
  virtual void YearEnded(const PeriodRow&) {}
  // Instead of months and years: the names of the rows to come (quotes included; empty:
  // none), then a row per connection in order of first appearance, then the total of them all.
  virtual void ConnectionsBegin(const std::vector<std::string_view>&) {}
  virtual void ConnectionEnded(const ConnectionRow&) {}
  virtual void ConnectionsTotal(const ConnectionRow&) {}
  virtual void End(const RunStatistics&) {}
};

}  // namespace zevranto
