// Taking a disconnect record ("DISC=") of the log apart: connection filter, month and
// year, and the four counters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_format.h"
#include "records/traffic_totals.h"

namespace zevranto {

// The value of the key's first occurrence in the line: its first byte whatever it is,
// then up to the next blank. With quotesGroup, blanks between double quotes do not end it.
// Empty when the key is missing or ends the line.
std::string_view FieldText(std::string_view line, std::string_view key, bool quotesGroup = false);

// The key's value rounded to a whole number, halves to even; 0 when the value is empty.
// Raises EConvertError for a text that is not a number, EInvalidOp beyond 64 bits.
std::int64_t FieldNumber(std::string_view line, std::string_view key, std::string_view decimalChar);

// The month, year and day texts of a record, as they stand.
struct LinePeriod {
  std::string_view Month;  // kMonthColumns; shorter or empty on a short line
  std::string_view Year;  // kYearColumns
  std::string_view Day = {};  // kDayColumns
};
LinePeriod ReadLinePeriod(std::string_view line);

// The month, year and day texts with their lengths in one integer each: equal keys, equal
// texts (a short line gives shorter texts, and a NUL is a byte like any other). A view
// compares the parts it groups by.
struct PeriodKey {
  std::uint64_t Month = 0;  // the bytes, and the length above them
  std::uint64_t Year = 0;
  std::uint64_t Day = 0;
  bool operator==(const PeriodKey&) const = default;
};
inline std::uint64_t PackedText(std::string_view text) {  // at most four bytes
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  return bits | static_cast<std::uint64_t>(text.size()) << 32;
}
inline PeriodKey KeyOf(const LinePeriod& period) {
  return {PackedText(period.Month), PackedText(period.Year), PackedText(period.Day)};
}

// KeyOf(ReadLinePeriod(line)), for a line long enough from three loads.
inline PeriodKey LinePeriodKey(std::string_view line) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  static_assert(kMonthColumns.Count == 3 && kYearColumns.Count == 4 && kDayColumns.Count == 2,
                "loads of four and two bytes");
  static_assert(kDayColumns.First < kYearColumns.First, "a line that holds the year holds the day");
  if (line.size() >= kYearColumns.First - 1 + kYearColumns.Count) {
    std::uint32_t month, year;
    std::uint16_t day;
    std::memcpy(&month, line.data() + kMonthColumns.First - 1, 4);
    std::memcpy(&year, line.data() + kYearColumns.First - 1, 4);
    std::memcpy(&day, line.data() + kDayColumns.First - 1, 2);
    return {(month & 0xFFFFFF) | std::uint64_t{3} << 32, year | std::uint64_t{4} << 32, day | std::uint64_t{2} << 32};
  }
#endif
  return KeyOf(ReadLinePeriod(line));
}

// The text back from its packed form, in bytes.
inline std::string_view UnpackedText(std::uint64_t packed, char (&bytes)[4]) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  auto low = static_cast<std::uint32_t>(packed);  // one store
  std::memcpy(bytes, &low, 4);
#else
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(packed >> (8 * i));
#endif
  return {bytes, static_cast<std::size_t>(packed >> 32)};
}

// The counters of kCounterFields, in their order; the first failure ends the run.
TrafficTotals ReadLineCounters(std::string_view line, std::string_view decimalChar);

// Where the values of the counter keys' first occurrences begin in a line, in the order of
// kCounterFields; npos where a key is missing.
struct CounterKeys {
  CounterKeys() { ValueStart.fill(std::string_view::npos); }
  std::array<std::size_t, kCounterCount> ValueStart;
  int Missing = static_cast<int>(kCounterCount);
};

// Whether key ends with the "=" at position at of the line; the keys are short, so the
// bytes are compared in place rather than by a call to memcmp.
inline bool KeyEndsAt(std::string_view line, std::size_t at, std::string_view key) {
  if (at + 1 < key.size()) return false;
  const char* start = line.data() + at + 1 - key.size();
  for (std::size_t i = 0; i + 1 < key.size(); ++i)
    if (start[i] != key[i]) return false;
  return true;
}

inline void ClaimKeyEnd(std::size_t& slot, std::size_t at, int& missing) {
  if (slot != std::string_view::npos) return;
  slot = at + 1;
  --missing;
}

// Takes the "=" at position at of the line (after one of the key letters) into keys, when
// it ends a counter key that has not been seen yet: the first key of the table that ends
// there. Called for the "=" signs in line order; inline, so that each place that calls it
// in a row of key ends learns its own key.
template <std::size_t kField = 0>
[[gnu::always_inline]] inline void NoteKeyEnd(std::string_view line, std::size_t at, CounterKeys& keys) {
  if constexpr (kField < kCounterCount) {
    if (KeyEndsAt(line, at, kCounterFields[kField].Key)) ClaimKeyEnd(keys.ValueStart[kField], at, keys.Missing);
    else NoteKeyEnd<kField + 1>(line, at, keys);
  }
}

// The keys of a line, found in one pass over its "=" signs.
CounterKeys FindCounterKeys(std::string_view line);

// The counters, with the keys already found.
TrafficTotals ReadLineCounters(std::string_view line, const CounterKeys& keys, std::string_view decimalChar);

}  // namespace zevranto
