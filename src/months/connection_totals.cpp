#include "months/connection_totals.h"

#include "months/monthly_totals.h"
#include "records/record_fields.h"

namespace zevranto {

void AddConnectionTotals(ConnectionTotals& totals, std::string_view name, const TrafficTotals& line) {
  totals.Key.assign(name);
  MakeUpperAscii(totals.Key);
  TrafficTotals all = SumOf(totals.All, line);
  auto found = totals.IndexByKey.find(totals.Key);
  if (found == totals.IndexByKey.end()) {
    found = totals.IndexByKey.emplace(totals.Key, totals.Entries.size()).first;
    totals.Entries.push_back({std::string(name), {}});
  }
  ConnectionTotals::Entry& entry = totals.Entries[found->second];
  entry.Totals = SumOf(entry.Totals, line);
  totals.All = all;
}

static ConnectionRow RowOf(std::string_view name, const TrafficTotals& totals) {
  ConnectionRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Name = name;
  return row;
}

// A row whose Total leaves the range is not told: the rows before it stand.
void FinishConnections(const ConnectionTotals& totals, Renderer& renderer, const RunStatistics& statistics) {
  std::vector<std::string_view> names;
  names.reserve(totals.Entries.size());
  for (const auto& entry : totals.Entries) names.push_back(entry.Name);
  renderer.ConnectionsBegin(names);
  for (const auto& entry : totals.Entries) renderer.ConnectionEnded(RowOf(entry.Name, entry.Totals));
  renderer.ConnectionsTotal(RowOf({}, totals.All));
  renderer.End(statistics);
}

}  // namespace zevranto
