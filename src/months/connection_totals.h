// The per-connection view: the CN= values in order of first appearance with their sums,
// the values compared as the connection filter compares them (a to z in any case), and the
// total of them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "months/summary.h"

namespace zevranto {

class ConnectionTotals final : public Summary {
 public:
  struct Entry {
    std::string_view Name;  // as first seen, in this summary's memory; empty for the records without a CN= value
    CallTotals Totals;
    std::uint64_t Hash = 0;  // of the name's key: a merge looks it up without reading it again
  };

  ConnectionTotals();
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
  // come after, in their order. The new names are copied into this summary's memory (the
  // next one's may be blocks of a piece, given back with it).
  void Merge(ConnectionTotals&& next);

  std::unique_ptr<Summary> Fresh() const override { return std::make_unique<ConnectionTotals>(InBlocks{}); }
  bool MergesSafely(const CallTotals& reach) const override;
  bool MergeAndTell(Summary&& next, ClosedRows&, Renderer&) override {
    Merge(std::move(static_cast<ConnectionTotals&>(next)));
    return true;
  }

  std::size_t Count() const { return count_; }
  const Entry& At(std::size_t i) const { return chunks_[i >> chunkShift_][i & ((std::size_t{1} << chunkShift_) - 1)]; }
  const CallTotals& All() const { return all_; }

 private:
  using Chunk = std::pmr::vector<Entry>;
  Entry& At(std::size_t i) { return chunks_[i >> chunkShift_][i & ((std::size_t{1} << chunkShift_) - 1)]; }
  // Room for count names in all, allocated now (the slots, the entries' chunks), so that
  // what follows allocates nothing but their text.
  void MakeRoom(std::size_t count);
  // The slot of the name with this key and hash, or the empty one where it would go.
  std::size_t SlotOf(std::uint64_t hash, std::string_view key) const;
  // A new name's entry, at its slot: room made, its text in this summary's memory.
  void Append(std::size_t slot, std::string_view text, std::uint64_t hash, const CallTotals& totals);

  // The names' text, in blocks given back whole with the summary; a piece's every other
  // allocation too. The summary kept to the end takes its chunks and slots from the heap.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> blocks_;
  std::pmr::memory_resource* memory_;  // blocks_, or the heap
  unsigned chunkShift_;  // entries per chunk: a chunk never moves, and none is copied to grow
  std::pmr::vector<Chunk> chunks_;
  std::size_t count_ = 0;
  // Open addressing, linear probing, at most half full: 0 for an empty slot, else the entry's
  // number + 1 above the top 16 bits of its hash, so that a probe seldom reads a name.
  std::pmr::vector<std::uint64_t> slots_;
  std::string key_;  // reused, so that a record allocates nothing once its name is known
  CallTotals all_;
  // How far from 0 a sum here, of a name or of all, is at most, so that a merge is checked at
  // once against it; stale after a record added here (made again, once, by the next check).
  void Bound() const;
  mutable CallTotals bound_;
  mutable bool stale_ = false;
};

}  // namespace zevranto
