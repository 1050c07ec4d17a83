#include "months/connection_totals.h"

#include <algorithm>
#include <iterator>

#include "io/signals.h"
#include "months/sums.h"
#include "records/connection_name.h"

namespace zevranto {

// Blocks of at least this many bytes are mapped for themselves (ShareOneHeap).
constexpr std::size_t kFirstBlock = 256 * 1024;

ConnectionTotals::ConnectionTotals(InBlocks)
    : blocks_(std::make_unique<std::pmr::monotonic_buffer_resource>(kFirstBlock)),
      entries_(blocks_.get()),
      indexByKey_(blocks_.get()) {}

void ConnectionTotals::Add(std::string_view line, PeriodKey, const CallTotals& call) {
  AddNamed(FieldText(line, kConnectionKey, true), call);
}

void ConnectionTotals::AddNamed(std::string_view name, const CallTotals& call) {
  GroupKeyOf(name, key_);
  CallTotals all = SumOf(all_, call);
  auto found = indexByKey_.find(std::string_view(key_));
  if (found == indexByKey_.end()) {
    found = indexByKey_.emplace(std::string_view(key_), entries_.size()).first;
    entries_.push_back({std::pmr::string(name, entries_.get_allocator()), {}});
  }
  Entry& entry = entries_[found->second];
  entry.Totals = SumOf(entry.Totals, call);
  all_ = all;
  AddReach(reach_, call);
}

void ConnectionTotals::Merge(ConnectionTotals&& next) {
  // All that allocates comes first, so that memory that runs out leaves this summary as it
  // was: the names new here are copied into this summary's memory (the next one's may be
  // blocks of a piece, given back with it), with room made for them.
  Index fresh(indexByKey_.get_allocator());  // the new keys, by the next summary's entry
  std::pmr::vector<Entry> added(entries_.get_allocator());
  std::vector<std::size_t> mine(next.entries_.size());  // the entry here that each adds to
  constexpr std::size_t kNew = static_cast<std::size_t>(-1);
  for (const auto& [key, at] : next.indexByKey_) {
    auto found = indexByKey_.find(std::string_view(key));
    mine[at] = found != indexByKey_.end() ? found->second : kNew;
  }
  for (std::size_t i = 0; i < next.entries_.size(); ++i)
    if (mine[i] == kNew) added.push_back({std::pmr::string(next.entries_[i].Name, added.get_allocator()), {}});
  fresh.reserve(added.size());
  for (const auto& [key, at] : next.indexByKey_)
    if (mine[at] == kNew) fresh.emplace(std::string_view(key), at);
  std::size_t size = entries_.size() + added.size();
  if (size > entries_.capacity()) entries_.reserve(std::max(size, 2 * entries_.capacity()));
  if (static_cast<double>(size) > static_cast<double>(indexByKey_.bucket_count()) * indexByKey_.max_load_factor())
    indexByKey_.reserve(std::max(size, 2 * indexByKey_.size()));
  // Nodes by the next summary's entry, so that the new names are numbered in its order.
  std::vector<Index::node_type> nodes(next.entries_.size());
  while (!fresh.empty()) {
    Index::node_type node = fresh.extract(fresh.begin());
    std::size_t at = node.mapped();
    nodes[at] = std::move(node);
  }
  std::size_t taken = 0;
  for (std::size_t i = 0; i < next.entries_.size(); ++i) {
    const Entry& entry = next.entries_[i];
    if (mine[i] == kNew) {
      nodes[i].mapped() = entries_.size();
      indexByKey_.insert(std::move(nodes[i]));
      Entry& into = added[taken++];
      into.Totals = entry.Totals;
      entries_.push_back(std::move(into));
    } else {
      Entry& into = entries_[mine[i]];
      into.Totals = SumOf(into.Totals, entry.Totals);
    }
  }
  all_ = SumOf(all_, next.all_);
  AddReach(reach_, next.reach_);
}

// Near the edge of the range this says no where a walk through the names might say yes: the
// pass then goes on one record at a time, which is as exact, only slower.
bool ConnectionTotals::MergesSafely(const CallTotals& reach) const { return WithinReach(reach_, reach); }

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
