#include "months/connection_totals.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "io/signals.h"
#include "months/sums.h"
#include "records/connection_name.h"
#include "records/record_format.h"

namespace zevranto {

// Blocks of at least this many bytes are mapped for themselves (ShareOneHeap).
constexpr std::size_t kFirstBlock = 256 * 1024;
// A piece's entries in chunks of 16 KiB from its blocks; the summary kept to the end in
// chunks of 1 MiB from the heap, each mapped for itself.
constexpr unsigned kPieceChunkShift = 8, kKeptChunkShift = 14;
constexpr std::size_t kFirstSlots = 16;
constexpr unsigned kTagBits = 16;
constexpr std::uint64_t kTagMask = (std::uint64_t{1} << kTagBits) - 1;

ConnectionTotals::ConnectionTotals()
    : blocks_(std::make_unique<std::pmr::monotonic_buffer_resource>(4096)),
      memory_(std::pmr::new_delete_resource()),
      chunkShift_(kKeptChunkShift),
      chunks_(memory_),
      slots_(memory_) {}

ConnectionTotals::ConnectionTotals(InBlocks)
    : blocks_(std::make_unique<std::pmr::monotonic_buffer_resource>(kFirstBlock)),
      memory_(blocks_.get()),
      chunkShift_(kPieceChunkShift),
      chunks_(memory_),
      slots_(memory_) {}

// As GroupKeyOf folds: a to z alone.
static char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

static bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // mostly a name comes back in its first spelling
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// bound takes each member's magnitude where that is larger (INT64_MIN's as INT64_MAX, which
// no merge passes).
static void Widen(CallTotals& bound, const CallTotals& sum) {
  for (auto member : kSummedMembers) {
    std::int64_t value = sum.*member;
    std::int64_t magnitude = value >= 0 ? value : value == INT64_MIN ? INT64_MAX : -value;
    bound.*member = std::max(bound.*member, magnitude);
  }
}

static std::uint64_t SlotValue(std::size_t entry, std::uint64_t hash) {
  return (static_cast<std::uint64_t>(entry + 1) << kTagBits) | (hash >> (64 - kTagBits));
}

std::size_t ConnectionTotals::SlotOf(std::uint64_t hash, std::string_view key) const {
  std::size_t mask = slots_.size() - 1;
  std::uint64_t tag = hash >> (64 - kTagBits);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t slot = slots_[at];
    if (slot == 0) return at;
    if ((slot & kTagMask) == tag && SameKey(At((slot >> kTagBits) - 1).Name, key)) return at;
  }
}

void ConnectionTotals::MakeRoom(std::size_t count) {
  if (count * 2 > slots_.size()) {
    std::size_t size = std::max(kFirstSlots, 2 * slots_.size());
    while (count * 2 > size) size *= 2;
    std::pmr::vector<std::uint64_t> slots(size, 0, memory_);
    std::size_t mask = size - 1;
    constexpr std::size_t kAhead = 16;  // the slots of the entries a little ahead, fetched meanwhile
    for (std::size_t i = 0; i < count_; ++i) {
      if (i + kAhead < count_) __builtin_prefetch(&slots[At(i + kAhead).Hash & mask], 1);
      std::size_t at = At(i).Hash & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = SlotValue(i, At(i).Hash);
    }
    slots_.swap(slots);
  }
  while (chunks_.size() << chunkShift_ < count) {
    Chunk chunk(memory_);
    chunk.reserve(std::size_t{1} << chunkShift_);
    chunks_.push_back(std::move(chunk));
  }
}

void ConnectionTotals::Append(std::size_t slot, std::string_view text, std::uint64_t hash, const CallTotals& totals) {
  chunks_[count_ >> chunkShift_].push_back({text, totals, hash});  // within the room made
  slots_[slot] = SlotValue(count_, hash);
  ++count_;
}

void ConnectionTotals::Add(std::string_view line, PeriodKey, const CallTotals& call) {
  AddNamed(FieldText(line, kConnectionKey, true), call);
}

void ConnectionTotals::AddNamed(std::string_view name, const CallTotals& call) {
  GroupKeyOf(name, key_);
  std::uint64_t hash = std::hash<std::string_view>()(key_);
  CallTotals all = SumOf(all_, call);
  MakeRoom(count_ + 1);
  std::size_t slot = SlotOf(hash, name);
  if (slots_[slot] != 0) {
    Entry& entry = At((slots_[slot] >> kTagBits) - 1);
    entry.Totals = SumOf(entry.Totals, call);
  } else {
    std::string_view text;
    if (!name.empty()) {
      char* into = static_cast<char*>(blocks_->allocate(name.size(), 1));
      std::memcpy(into, name.data(), name.size());
      text = {into, name.size()};
    }
    Append(slot, text, hash, call);
  }
  all_ = all;
  stale_ = true;
}

void ConnectionTotals::Merge(ConnectionTotals&& next) {
  // All that allocates comes first, so that memory that runs out leaves this summary as it
  // was: room for every name of the next one, where each goes, then the new names' text.
  MakeRoom(count_ + next.count_);
  Bound();
  constexpr std::uint64_t kNew = std::uint64_t{1} << 63;  // else the entry here that it adds to
  std::pmr::vector<std::uint64_t> place(next.count_, next.memory_);  // given back with the next one
  std::size_t bytes = 0;
  CallTotals nextBound;  // of the next one, whose names are read here anyway
  Widen(nextBound, next.all_);
  std::size_t mask = slots_.size() - 1;
  constexpr std::size_t kAhead = 16;  // the slots of the names a little ahead, fetched meanwhile
  for (std::size_t i = 0; i < next.count_; ++i) {
    if (i + kAhead < next.count_) __builtin_prefetch(&slots_[next.At(i + kAhead).Hash & mask]);
    const Entry& entry = next.At(i);
    Widen(nextBound, entry.Totals);
    std::size_t slot = SlotOf(entry.Hash, entry.Name);
    if (slots_[slot] != 0) {
      place[i] = (slots_[slot] >> kTagBits) - 1;
    } else {
      place[i] = kNew | slot;
      bytes += entry.Name.size();
    }
  }
  char* text = bytes > 0 ? static_cast<char*>(blocks_->allocate(bytes, 1)) : nullptr;
  // The names new here are numbered in the next one's order. Within it no two have one key,
  // so a slot that an earlier new name took sends a later one on along the probe, as before.
  for (std::size_t i = 0; i < next.count_; ++i) {
    const Entry& entry = next.At(i);
    if (place[i] & kNew) {
      std::size_t slot = place[i] & ~kNew;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      std::string_view name;
      if (!entry.Name.empty()) {
        std::memcpy(text, entry.Name.data(), entry.Name.size());
        name = {text, entry.Name.size()};
        text += entry.Name.size();
      }
      Append(slot, name, entry.Hash, entry.Totals);
    } else {
      Entry& into = At(place[i]);
      into.Totals = SumOf(into.Totals, entry.Totals);
    }
  }
  all_ = SumOf(all_, next.all_);
  AddReach(bound_, nextBound);  // a sum here and one there, added, are at most as far as both
}

// Near the edge of the range this says no where a walk through the names might say yes: the
// pass then goes on one record at a time, which is as exact, only slower.
bool ConnectionTotals::MergesSafely(const CallTotals& reach) const {
  Bound();
  return WithinReach(bound_, reach);
}

void ConnectionTotals::Bound() const {
  if (!stale_) return;
  bound_ = {};
  Widen(bound_, all_);
  for (std::size_t i = 0; i < count_; ++i) Widen(bound_, At(i).Totals);
  stale_ = false;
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
  names.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) names.push_back(At(i).Name);
  renderer.ConnectionsBegin(names);
  for (std::size_t i = 0; i < count_; ++i) {
    if (i % kRowsPerLook == 0) RaiseIfInterrupted();
    const Entry& entry = At(i);
    renderer.ConnectionEnded(RowOf(entry.Name, entry.Totals));
  }
  renderer.ConnectionsTotal(RowOf({}, all_));
  renderer.End(statistics);
}

}  // namespace zevranto
