#include "months/connection_totals.h"

#include <algorithm>
#include <iterator>

#include "io/signals.h"
#include "months/sums.h"
#include "records/connection_name.h"

namespace zevranto {

void ConnectionTotals::Add(std::string_view line, PeriodKey, const CallTotals& call) {
  AddNamed(FieldText(line, kConnectionKey, true), call);
}

void ConnectionTotals::AddNamed(std::string_view name, const CallTotals& call) {
  GroupKeyOf(name, key_);
  CallTotals all = SumOf(all_, call);
  auto found = indexByKey_.find(key_);
  if (found == indexByKey_.end()) {
    found = indexByKey_.emplace(key_, entries_.size()).first;
    entries_.push_back({std::string(name), {}});
  }
  Entry& entry = entries_[found->second];
  entry.Totals = SumOf(entry.Totals, call);
  all_ = all;
}

void ConnectionTotals::Merge(ConnectionTotals&& next) {
  // All that allocates comes first, so that memory that runs out leaves this summary as it
  // was: the next summary's keys are taken over whole, with room for them.
  using Node = decltype(indexByKey_)::node_type;
  std::vector<Node> fresh(next.entries_.size());  // by the next summary's entry: a name new here
  std::vector<std::size_t> mine(next.entries_.size());  // or the entry here that it adds to
  std::size_t added = 0;
  for (auto at = next.indexByKey_.begin(); at != next.indexByKey_.end();) {
    auto following = std::next(at);
    if (auto found = indexByKey_.find(at->first); found != indexByKey_.end()) {
      mine[at->second] = found->second;
    } else {
      fresh[at->second] = next.indexByKey_.extract(at);
      ++added;
    }
    at = following;
  }
  std::size_t size = entries_.size() + added;
  if (size > entries_.capacity()) entries_.reserve(std::max(size, 2 * entries_.capacity()));
  if (static_cast<double>(size) > static_cast<double>(indexByKey_.bucket_count()) * indexByKey_.max_load_factor())
    indexByKey_.reserve(std::max(size, 2 * indexByKey_.size()));
  for (std::size_t i = 0; i < next.entries_.size(); ++i) {
    Entry& entry = next.entries_[i];
    if (fresh[i]) {
      fresh[i].mapped() = entries_.size();
      indexByKey_.insert(std::move(fresh[i]));
      entries_.push_back(std::move(entry));
    } else {
      Entry& into = entries_[mine[i]];
      into.Totals = SumOf(into.Totals, entry.Totals);
    }
  }
  all_ = SumOf(all_, next.all_);
}

bool ConnectionTotals::MergesSafely(const CallTotals& reach) const {
  if (!WithinReach(all_, reach)) return false;
  for (const Entry& entry : entries_)
    if (!WithinReach(entry.Totals, reach)) return false;
  return true;
}

// A connection costs its calls alone.
static ConnectionRow RowOf(std::string_view name, const CallTotals& totals) {
  ConnectionRow row;
  static_cast<RowFigures&>(row) = FiguresOf(totals);
  row.Cost = totals.Cost;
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
