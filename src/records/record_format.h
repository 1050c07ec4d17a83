// The format of a disconnect record, described once: the marker that makes a line one, the
// counter fields (the key that names each and the totals member it fills), the connection
// field and the columns of the time stamp. The block index's key letters, the reading of
// the counters, their sums and the machine formats' columns all follow from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/byte_scan.h"
#include "records/traffic_totals.h"

namespace zevranto {

// A line is a record when it holds this, byte for byte.
constexpr std::string_view kDisconnectKey = "DISC=";
// The connection's name; its value may hold blanks between double quotes.
constexpr std::string_view kConnectionKey = "CN=";

struct CounterField {
  std::string_view Key;  // ends with "="
  std::int64_t TrafficTotals::*Member;
  std::string_view Name;  // the column of the machine formats
};

// In the order the counters are read; the first failure of a record ends the run.
inline constexpr std::array<CounterField, 4> kCounterFields = {{
    {"RX=", &TrafficTotals::Received, "rx"},
    {"TX=", &TrafficTotals::Sent, "tx"},
    {"TT=", &TrafficTotals::Seconds, "seconds"},
    {"ERR=", &TrafficTotals::Errors, "errors"},
}};
constexpr std::size_t kCounterCount = kCounterFields.size();

// The counters, as the members of the totals, in the order of the table.
inline constexpr std::array<std::int64_t TrafficTotals::*, kCounterCount> kCounterMembers = [] {
  std::array<std::int64_t TrafficTotals::*, kCounterCount> members{};
  for (std::size_t i = 0; i < kCounterCount; ++i) members[i] = kCounterFields[i].Member;
  return members;
}();

// What the sums of calls hold: every counter, and the cost, which no key fills; each summed
// and checked against the range alike.
inline constexpr std::array<std::int64_t CallTotals::*, kCounterCount + 1> kSummedMembers = [] {
  std::array<std::int64_t CallTotals::*, kCounterCount + 1> members{};
  for (std::size_t i = 0; i < kCounterCount; ++i) members[i] = kCounterMembers[i];
  members[kCounterCount] = &CallTotals::Cost;
  return members;
}();
static_assert(std::is_same_v<Money, std::int64_t>, "money is summed as a counter is");

// The time stamp, as in "Sat, Apr 26 23:04:13 2003": columns counted from 1.
struct StampColumns {
  std::size_t First;
  std::size_t Count;
};
constexpr StampColumns kMonthColumns{6, 3};
constexpr StampColumns kDayColumns{10, 2};
constexpr StampColumns kTimeColumns{13, 8};
constexpr StampColumns kYearColumns{22, 4};

// The letters before the "=" of the counter keys, each once: the block index marks the "="
// signs after them, the only ones that can end a counter key. The index takes three.
constexpr std::size_t kKeyLetterCount = 3;
constexpr std::array<char, kKeyLetterCount> CounterKeyLetters() {
  std::array<char, kKeyLetterCount> letters{};
  std::size_t count = 0;
  for (const CounterField& field : kCounterFields) {
    char letter = field.Key[field.Key.size() - 2];
    bool seen = false;
    for (std::size_t i = 0; i < count; ++i) seen = seen || letters[i] == letter;
    if (!seen) letters[count < kKeyLetterCount ? count : 0] = letter, ++count;
  }
  for (std::size_t i = count; i < kKeyLetterCount; ++i) letters[i] = letters[0];  // a repeat marks nothing new
  return letters;
}
inline constexpr std::array<char, kKeyLetterCount> kCounterKeyLetters = CounterKeyLetters();
static_assert(
    [] {
      for (const CounterField& field : kCounterFields) {
        bool found = false;
        for (char letter : kCounterKeyLetters) found = found || letter == field.Key[field.Key.size() - 2];
        if (!found || field.Key.size() < 2 || field.Key.back() != '=') return false;
      }
      return true;
    }(),
    "the block index marks three letters: every counter key must end with one of them and \"=\"");

// The marker the block index finds: the two bytes before the "=" of kDisconnectKey; the
// bytes before them are compared where a marker is found.
constexpr std::size_t kMarkerBefore = kDisconnectKey.size() - 3;  // bytes of the key before the marker
static_assert(kDisconnectKey.back() == '=', "the marker ends with \"=\"");

// The key letters and the marker, as the byte scan takes them.
inline constexpr ScanPatterns kScanPatterns = {
    kCounterKeyLetters, {kDisconnectKey[kDisconnectKey.size() - 3], kDisconnectKey[kDisconnectKey.size() - 2]}};

}  // namespace zevranto
