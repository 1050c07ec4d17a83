#include "months/connection_totals.h"

#include "io/signals.h"
#include "months/sums.h"
#include "records/connection_name.h"

namespace zevranto {

void ConnectionTotals::Add(std::string_view line, PeriodKey, const TrafficTotals& counters) {
  AddNamed(FieldText(line, kConnectionKey, true), counters);
}

void ConnectionTotals::AddNamed(std::string_view name, const TrafficTotals& counters) {
  GroupKeyOf(name, key_);
  TrafficTotals all = SumOf(all_, counters);
  auto found = indexByKey_.find(key_);
  if (found == indexByKey_.end()) {
    found = indexByKey_.emplace(key_, entries_.size()).first;
    entries_.push_back({std::string(name), {}});
  }
  Entry& entry = entries_[found->second];
  entry.Totals = SumOf(entry.Totals, counters);
  all_ = all;
}

void ConnectionTotals::Merge(ConnectionTotals&& next) {
  for (Entry& entry : next.entries_) {
    GroupKeyOf(entry.Name, key_);
    auto found = indexByKey_.find(key_);
    if (found == indexByKey_.end()) {
      indexByKey_.emplace(key_, entries_.size());
      entries_.push_back(std::move(entry));
    } else {
      Entry& mine = entries_[found->second];
      mine.Totals = SumOf(mine.Totals, entry.Totals);
    }
  }
  all_ = SumOf(all_, next.all_);
}

bool ConnectionTotals::MergesSafely(const TrafficTotals& reach) const {
  if (!WithinReach(all_, reach)) return false;
  for (const Entry& entry : entries_)
    if (!WithinReach(entry.Totals, reach)) return false;
  return true;
}

static ConnectionRow RowOf(std::string_view name, const TrafficTotals& totals) {
  ConnectionRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Name = name;
  return row;
}

void ConnectionTotals::Finish(Renderer& renderer, const RunStatistics& statistics) {
  std::vector<std::string_view> names;
  names.reserve(entries_.size());
  for (const Entry& entry : entries_) names.push_back(entry.Name);
  renderer.ConnectionsBegin(names);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i % kRowsPerLook == 0) RaiseIfInterrupted();
    renderer.ConnectionEnded(RowOf(entries_[i].Name, entries_[i].Totals));
  }
  renderer.ConnectionsTotal(RowOf({}, all_));
  renderer.End(statistics);
}

}  // namespace zevranto
