#include "records/record_index.h"

#include <array>
#include <cstring>
#include <utility>

#include "base/byte_scan.h"

namespace zevranto {

// The index finds the "SC=" that ends a "DISC="; the bytes of the key before it are
// compared where one is found.
static bool KeyBeforeMarker(std::string_view lines, std::size_t at) {
  for (std::size_t i = 0; i < kMarkerBefore; ++i)
    if (lines[at - 2 - kMarkerBefore + i] != kDisconnectKey[i]) return false;
  return true;
}

bool RecordIndex::Build(std::string_view lines) {
  lines_ = lines;
  std::size_t words = (lines.size() + 63) / 64;
  lineEnds_.resize(words);
  keyEnds_.resize(words + 1);
  keyEnds_[words] = 0;
  markerEnds_.resize(words);
  BlockSummary summary = IndexBlock(lines.data(), lines.size(), '\n', kScanPatterns,
                                    {lineEnds_.data(), keyEnds_.data(), markerEnds_.data()});
  lineCount_ = summary.LineEnds;
  next_ = word_ = 0;
  pending_ = 0;
  markerWordCount_ = 0;
  if (!summary.Plain) return false;  // a walk finds nothing
  // Lines are longer than a word, so words with and without a marker come by turns that no
  // branch predicts: the list of those with one is made without a branch.
  markerWords_.resize(words);
  for (std::size_t w = 0; w < words; ++w) {
    markerWords_[markerWordCount_] = static_cast<std::uint32_t>(w);
    markerWordCount_ += markerEnds_[w] != 0;
  }
  return true;
}

// The bits of word w that stand for positions from from to before to.
static std::uint64_t Window(std::uint64_t word, std::size_t w, std::size_t from, std::size_t to) {
  std::size_t low = w * 64;
  if (from > low) word &= ~std::uint64_t{0} << (from - low);
  if (to < low + 64) word &= (std::uint64_t{1} << (to - low)) - 1;
  return word;
}

std::size_t RecordIndex::LineStartBefore(std::size_t at) const {
  std::size_t w = at / 64;
  std::uint64_t ends = lineEnds_[w] & ((std::uint64_t{1} << (at % 64)) - 1);
  while (ends == 0) {
    if (w == 0) return 0;
    ends = lineEnds_[--w];
  }
  return w * 64 + 64 - static_cast<std::size_t>(__builtin_clzll(ends));
}

// There is one: the run ends with an LF.
std::size_t RecordIndex::LineEndAfter(std::size_t at) const {
  std::size_t w = at / 64;
  std::uint64_t ends = lineEnds_[w] & (~std::uint64_t{0} << (at % 64));
  while (ends == 0) ends = lineEnds_[++w];
  return w * 64 + static_cast<std::size_t>(__builtin_ctzll(ends));
}

std::size_t RecordIndex::LinesBefore(std::size_t position) const {
  std::size_t count = 0;
  for (std::size_t w = 0; w * 64 < position; ++w)
    count += static_cast<std::size_t>(__builtin_popcountll(Window(lineEnds_[w], w, 0, position)));
  return count;
}

// The key-end bits of positions at to at + 63, none from to on.
std::uint64_t RecordIndex::KeyEndsFrom(std::size_t at, std::size_t to) const {
  if (at >= to) return 0;
  std::size_t w = at / 64, shift = at % 64;
  std::uint64_t bits = keyEnds_[w] >> shift;
  if (shift != 0 && w + 1 < keyEnds_.size()) bits |= keyEnds_[w + 1] << (64 - shift);
  if (to - at < 64) bits &= (std::uint64_t{1} << (to - at)) - 1;
  return bits;
}

// Each counter key with its "=", as the bytes of a word loaded little-endian, and the mask
// of those bytes.
struct PackedKey {
  std::uint32_t Bytes = 0, Mask = 0;
};
constexpr std::array<PackedKey, kCounterCount> kPackedKeys = [] {
  std::array<PackedKey, kCounterCount> keys{};
  for (std::size_t k = 0; k < kCounterCount; ++k)
    for (std::size_t i = 0; i < kCounterFields[k].Key.size() && i < 4; ++i) {
      keys[k].Bytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(kCounterFields[k].Key[i])) << (8 * i);
      keys[k].Mask |= std::uint32_t{0xFF} << (8 * i);
    }
  return keys;
}();
static_assert(
    [] {
      for (const CounterField& field : kCounterFields)
        if (field.Key.size() > 4) return false;
      return true;
    }(),
    "a key with its \"=\" is compared as a word of four bytes");

// The next key end of the window (low, then high), taken out of it, when it ends counter key
// k: one compare of a word, which may reach past the line into its line end.
template <std::size_t k>
[[gnu::always_inline]] inline bool TakeKey(const char* line, std::size_t offset, std::uint64_t& low,
                                           std::uint64_t& high, CounterKeys& keys) {
  if ((low | high) == 0) return false;
  bool inLow = low != 0;
  std::size_t at = offset + static_cast<std::size_t>(__builtin_ctzll(inLow ? low : high)) + (inLow ? 0 : 64);
  low = inLow ? low & (low - 1) : low;
  high = inLow ? high : high & (high - 1);
  constexpr std::size_t size = kCounterFields[k].Key.size();
  if (at + 1 < size) return false;  // the key would begin before the line
  std::uint32_t word;
  std::memcpy(&word, line + at + 1 - size, 4);
  keys.ValueStart[k] = at + 1;
  return (word & kPackedKeys[k].Mask) == kPackedKeys[k].Bytes;
}

// The usual record: its first key ends are those of the counter keys in the table's order.
template <std::size_t... k>
[[gnu::always_inline]] inline bool TakeUsualKeys(const char* line, std::size_t offset, std::uint64_t low,
                                                 std::uint64_t high, CounterKeys& keys, std::index_sequence<k...>) {
  return (TakeKey<k>(line, offset, low, high, keys) && ...);
}

// The key-end bits of positions at to at + 63, of whatever lines they lie in: at lies in the
// run, and the zero word after the run's stands for the positions beyond.
static std::uint64_t KeyEndBits(const std::uint64_t* keyEnds, std::size_t at) {
  std::size_t w = at / 64, shift = at % 64;
  return keyEnds[w] >> shift | (keyEnds[w + 1] << 1) << (63 - shift);
}

// The key ends after a marker, 64 positions at a time from base on.
struct KeyEndsAfter {
  const std::uint64_t* KeyEnds;
  std::size_t RunSize, Base;
  std::uint64_t Bits;
};

// The next key end of those after the marker, taken out of them, when it ends counter key
// k: one compare of a word, which may reach past the line into its line end.
template <std::size_t k>
[[gnu::always_inline]] inline bool TakeKeyAfter(const char* lines, std::size_t start, KeyEndsAfter& after,
                                                CounterKeys& keys) {
  if (after.Bits == 0) {  // a record of long values: its keys go on in the next 64 bytes
    if (after.Base + 64 >= after.RunSize) return false;
    after.Base += 64;
    after.Bits = KeyEndBits(after.KeyEnds, after.Base);
    if (after.Bits == 0) return false;
  }
  std::size_t at = after.Base + static_cast<std::size_t>(__builtin_ctzll(after.Bits));
  after.Bits &= after.Bits - 1;
  std::uint32_t word;
  std::memcpy(&word, lines + at + 1 - kCounterFields[k].Key.size(), 4);
  keys.ValueStart[k] = at + 1 - start;
  return (word & kPackedKeys[k].Mask) == kPackedKeys[k].Bytes;
}

template <std::size_t... k>
[[gnu::always_inline]] inline bool TakeKeysAfter(const char* lines, std::size_t start, KeyEndsAfter after,
                                                 CounterKeys& keys, std::index_sequence<k...>) {
  return (TakeKeyAfter<k>(lines, start, after, keys) && ...);
}

// The usual record, from the words of key ends on each side of its marker: none from the
// line's second byte to the marker (within 64 bytes), and the first four after it the
// counter keys in order, before the line's end. The marker lies at least "DI" into the line.
[[gnu::always_inline]] inline bool RecordIndex::FillUsualKeys(IndexedRecord& record, std::size_t start,
                                                              std::size_t marker) const {
  std::size_t from = start + 1, last = kCounterCount - 1;
  const std::uint64_t* keyEnds = keyEnds_.data();
  if (marker - from >= 64 || (KeyEndBits(keyEnds, from) & ~std::uint64_t{0} >> (63 - (marker - from))) != 0)
    return false;
  return TakeKeysAfter(lines_.data(), start, {keyEnds, lines_.size(), marker + 1, KeyEndBits(keyEnds, marker + 1)},
                       record.Keys, std::make_index_sequence<kCounterCount>()) &&
         record.Keys.ValueStart[last] <= record.Line.size();
}

// The key ends of the line's first 128 bytes are one window of two words. A usual record's
// four keys are its first four key ends, in order, each seen by one compare; any other line
// takes them in steps that pick their word by a select, instead of a loop over words whose
// end the processor must guess, and longer lines and more key ends go on after.
// Out of line, so that the usual record's walk keeps few registers.
void RecordIndex::FillOtherKeys(IndexedRecord& record, std::size_t start) const {
  std::size_t from = start + 1, to = start + record.Line.size();  // position 0 of a line ends no key
  std::uint64_t low = KeyEndsFrom(from, to), high = KeyEndsFrom(from + 64, to);
  if (TakeUsualKeys(record.Line.data(), from - start, low, high, record.Keys,
                    std::make_index_sequence<kCounterCount>())) {
    record.Keys.Missing = 0;
    return;
  }
  record.Keys = CounterKeys{};
  auto take = [&] {
    bool inLow = low != 0;
    std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(inLow ? low : high)) + (inLow ? 0 : 64);
    low = inLow ? low & (low - 1) : low;
    high = inLow ? high : high & (high - 1);
    NoteKeyEnd(record.Line, from - start + bit, record.Keys);
  };
  for (int step = 0; step < 4 && (low | high) != 0; ++step) take();
  while (record.Keys.Missing > 0 && (low | high) != 0) take();
  for (std::size_t at = from + 128; at < to && record.Keys.Missing > 0; at += 64)
    for (std::uint64_t ends = KeyEndsFrom(at, to); ends != 0 && record.Keys.Missing > 0; ends &= ends - 1)
      NoteKeyEnd(record.Line, at - start + static_cast<std::size_t>(__builtin_ctzll(ends)), record.Keys);
}

// The record's line, and its keys: the usual record's at once, any other's in steps.
[[gnu::always_inline]] inline void RecordIndex::Fill(IndexedRecord& record, std::size_t start, std::size_t end,
                                                     std::size_t marker) const {
  std::size_t length = end - start;
  if (length > 0 && lines_[end - 1] == '\r') --length;  // a plain run's CRs stand before LFs only
  record.Line = std::string_view(lines_.data() + start, length);
  if (FillUsualKeys(record, start, marker)) record.Keys.Missing = 0;
  else FillOtherKeys(record, start);
}

// The walk goes through the markers alone; a record's line bounds come from the line-end
// bitmap around its marker, and lines without a marker are never looked at.
bool RecordIndex::Next(IndexedRecord& record) {
  for (;;) {
    if (pending_ == 0) {
      if (word_ == markerWordCount_) return false;
      pending_ = markerEnds_[markerWords_[word_++]];
    }
    std::size_t at = markerWords_[word_ - 1] * std::size_t{64} + static_cast<std::size_t>(__builtin_ctzll(pending_));
    pending_ &= pending_ - 1;
    // "DI" before the "SC=" (those bytes are no line end, so they lie in the marker's line);
    // a marker in a line already taken is a second DISC= of that line.
    if (at < next_ + kDisconnectKey.size() - 1 || !KeyBeforeMarker(lines_, at)) continue;
    std::size_t start = LineStartBefore(at), end = LineEndAfter(at);
    Fill(record, start, end, at);
    next_ = end + 1;
    return true;
  }
}

}  // namespace zevranto
