#include "records/record_fields.h"

#include <charconv>
#include <system_error>

#include "base/byte_scan.h"
#include "base/eight_digits.h"
#include "base/failure.h"
#include "base/text_to_number.h"

namespace zevranto {

// The value that begins at start: its first byte whatever it is, then up to a blank.
static std::string_view ValueAt(std::string_view line, std::size_t start, bool quotesGroup) {
  if (start >= line.size()) return {};
  std::string_view rest = line.substr(start);
  if (!quotesGroup) {
    std::size_t blank = rest.find(' ', 1);
    return rest.substr(0, blank);
  }
  bool insideQuotes = rest[0] == '"';
  std::size_t end = 1;
  for (; end < rest.size(); ++end) {
    if (rest[end] == '"') insideQuotes = !insideQuotes;
    else if (rest[end] == ' ' && !insideQuotes) break;
  }
  return rest.substr(0, end);
}

// Where the value of the key's first occurrence begins; npos when the key is missing.
static std::size_t ValueStartOf(std::string_view line, std::string_view key) {
  std::size_t position = Find(line, key);
  return position == std::string_view::npos ? position : position + key.size();
}

std::string_view FieldText(std::string_view line, std::string_view key, bool quotesGroup) {
  return ValueAt(line, ValueStartOf(line, key), quotesGroup);
}

// The value at start when it is a plain run of digits, with an optional minus sign, ended
// by a blank or the line end, within the signed 64-bit range: nearly every field of a real
// log, read exactly and without floating point.
[[gnu::always_inline]] static inline bool ReadPlainInteger(std::string_view line, std::size_t start,
                                                           std::int64_t& value) {
  std::size_t i = start, n = line.size();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Up to seven digits followed by a blank, with eight bytes to look at: the common field,
  // read at once from the bytes as one word, its digits shifted up to the word's top.
  if (n - i >= 8) {
    std::uint64_t word = WordAt(line.data() + i);
    if (std::uint64_t nonDigit = NonDigitBytes(word); nonDigit != 0) {
      auto count = static_cast<std::size_t>(__builtin_ctzll(nonDigit)) / 8;
      if (count > 0 && line[i + count] == ' ') {
        value = static_cast<std::int64_t>(EightDigitsValue(word << (8 * (8 - count))));
        return true;
      }
    }
  }
#endif
  const char* end = line.data() + n;
  auto [stop, error] = std::from_chars(line.data() + i, end, value);
  return error == std::errc() && (stop == end || *stop == ' ');
}

// Every value but a plain integer: kept out of line, so that the common path stays a
// small leaf function.
[[gnu::noinline]] static std::int64_t ConvertValue(std::string_view line, std::size_t start,
                                                   std::string_view decimalChar) {
  std::string_view text = ValueAt(line, start, false);
  std::optional<Extended> number = TextToNumber(text, decimalChar);
  if (!number) RaiseConvertError(text);
  std::optional<std::int64_t> rounded = number->RoundToInt64();  // halves to even
  if (!rounded) RaiseInvalidOp();
  return *rounded;
}

// FieldNumber of a key whose value begins at start (npos: the key is missing).
[[gnu::always_inline]] static inline std::int64_t NumberAt(std::string_view line, std::size_t start,
                                                           std::string_view decimalChar) {
  std::int64_t value = 0;
  if (start == std::string_view::npos || start >= line.size()) return 0;
  if (ReadPlainInteger(line, start, value)) return value;
  return ConvertValue(line, start, decimalChar);
}

std::int64_t FieldNumber(std::string_view line, std::string_view key, std::string_view decimalChar) {
  return NumberAt(line, ValueStartOf(line, key), decimalChar);
}

// count bytes from the 0-based column from, fewer where the line ends before.
static std::string_view Columns(std::string_view line, std::size_t from, std::size_t count) {
  return line.size() > from ? line.substr(from, count) : std::string_view();
}

LinePeriod ReadLinePeriod(std::string_view line) {
  return {Columns(line, kMonthColumns.First - 1, kMonthColumns.Count),
          Columns(line, kYearColumns.First - 1, kYearColumns.Count),
          Columns(line, kDayColumns.First - 1, kDayColumns.Count)};
}

// The first occurrence of a key is the first "=" that the key's other bytes precede, so
// one pass over the "=" signs after the keys' last letters gives what four searches would.
CounterKeys FindCounterKeys(std::string_view line) {
  CounterKeys keys;
  // Position 0 cannot end a key, which keeps data[-1] inside the line.
  for (std::size_t chunk = 1; chunk < line.size() && keys.Missing > 0; chunk += 64) {
    std::size_t size = line.size() - chunk < 64 ? line.size() - chunk : 64;
    for (std::uint64_t ends = KeyEndMask(line.data() + chunk, size, kScanPatterns); ends != 0; ends &= ends - 1)
      NoteKeyEnd(line, chunk + static_cast<std::size_t>(__builtin_ctzll(ends)), keys);
  }
  return keys;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Whether counter k of the usual record is one to seven digits and a blank, with eight bytes
// of the line from its start: its word, and 8 times its digits (the top bit stands for a
// non-digit after eight).
template <std::size_t k>
[[gnu::always_inline]] inline bool ShortCounter(std::string_view line, const CounterKeys& keys, std::uint64_t& word,
                                                unsigned& shift) {
  if (keys.ValueStart[k] > line.size() - 8) return false;  // npos too; the caller sees 8 bytes at least
  word = WordAt(line.data() + keys.ValueStart[k]);
  shift = static_cast<unsigned>(__builtin_ctzll(NonDigitBytes(word) | std::uint64_t{1} << 63)) & 56;
  return (shift != 0) & ((word >> shift & 0xFF) == ' ');
}

[[gnu::always_inline]] inline std::int64_t ShortValue(std::uint64_t word, unsigned shift) {
  return static_cast<std::int64_t>(EightDigitsValue(word << (64 - shift)));
}

// The usual record: every counter one to seven digits and a blank, with eight bytes of the
// line from its start. All four are checked before any is converted, and a record of
// other values goes its way at the first that is not; false (nothing filled) then.
[[gnu::always_inline]] static inline bool ReadShortCounters(std::string_view line, const CounterKeys& keys,
                                                            TrafficTotals& counters) {
  static_assert(kCounterCount == 4, "four words");
  if (line.size() < 8) return false;
  std::uint64_t w0, w1, w2, w3;
  unsigned s0, s1, s2, s3;
  if (!(ShortCounter<0>(line, keys, w0, s0) && ShortCounter<1>(line, keys, w1, s1) &&
        ShortCounter<2>(line, keys, w2, s2) && ShortCounter<3>(line, keys, w3, s3)))
    return false;
  counters.*kCounterFields[0].Member = ShortValue(w0, s0);
  counters.*kCounterFields[1].Member = ShortValue(w1, s1);
  counters.*kCounterFields[2].Member = ShortValue(w2, s2);
  counters.*kCounterFields[3].Member = ShortValue(w3, s3);
  return true;
}
#endif

// One value after another, each the general way; kept out of line, so that the usual
// record's path stays a small leaf.
[[gnu::noinline]] static void ReadEachCounter(std::string_view line, const CounterKeys& keys,
                                              std::string_view decimalChar, TrafficTotals& counters) {
  for (std::size_t i = 0; i < kCounterCount; ++i)
    counters.*kCounterFields[i].Member = NumberAt(line, keys.ValueStart[i], decimalChar);
}

TrafficTotals ReadLineCounters(std::string_view line, const CounterKeys& keys, std::string_view decimalChar) {
  TrafficTotals counters;  // the value returned, filled in place
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (ReadShortCounters(line, keys, counters)) return counters;
#endif
  ReadEachCounter(line, keys, decimalChar, counters);
  return counters;
}

TrafficTotals ReadLineCounters(std::string_view line, std::string_view decimalChar) {
  return ReadLineCounters(line, FindCounterKeys(line), decimalChar);
}

}  // namespace zevranto
