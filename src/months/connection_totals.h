// The per-connection view: the CN= values in order of first appearance with their sums,
// the values compared as the connection filter compares them (a to z in any case), and the
// total of them all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "months/summary.h"

namespace zevranto {

class ConnectionTotals final : public Summary {
 public:
  struct Entry {
    std::pmr::string Name;  // as first seen; empty for the records without a CN= value
    CallTotals Totals;
  };

  ConnectionTotals() = default;
  // A piece's summary: its names in blocks of their own, mapped apart from the heap and given
  // back whole with it, so that its names leave no holes in the heap among those kept.
  struct InBlocks {};
  explicit ConnectionTotals(InBlocks);

  void Add(std::string_view line, PeriodKey period, const CallTotals& call) override;
  // The names, the rows and their total, then the end. Raises EInvalidOp when a row's
  // Total leaves the range, before the renderer is told of that row.
  void Finish(Renderer& renderer, const RunStatistics& statistics) override;

  // A name's call; EInvalidOp when a sum (of the name, or of all) leaves the range, and
  // nothing is added.
  void AddNamed(std::string_view name, const CallTotals& call);
  // The summary of the stretch that follows: each name keeps its first spelling, new names
  // come after, in their order.
  void Merge(ConnectionTotals&& next);

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<ConnectionTotals>(InBlocks{}); }
  bool MergesSafely(const CallTotals& reach) const override;
  void MergeAndTell(Summary&& next, Renderer&) override { Merge(std::move(static_cast<ConnectionTotals&>(next))); }

  const std::pmr::vector<Entry>& Entries() const { return entries_; }
  const CallTotals& All() const { return all_; }

 private:
  // A key looked up by its text, whatever holds it.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  using Index = std::pmr::unordered_map<std::pmr::string, std::size_t, KeyHash, std::equal_to<>>;

  std::unique_ptr<std::pmr::monotonic_buffer_resource> blocks_;  // none: the heap
  std::pmr::vector<Entry> entries_;
  Index indexByKey_;
  std::string key_;  // reused, so that a record allocates nothing once its name is known
  CallTotals all_;
  // The magnitudes of every call here added up (AddReach): no sum here, of a name or of all,
  // is further from 0, so that a merge is checked at once against this.
  CallTotals reach_;
};

}  // namespace zevranto
