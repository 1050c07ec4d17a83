// Taking a disconnect record ("DISC=") of the log apart: connection filter, month and
// year, and the four counters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "stats/traffic_totals.h"

namespace zevranto {

// The value of the key's first occurrence in the line: its first byte whatever it is,
// then up to the next blank. With quotesGroup, blanks between double quotes do not end it.
// Empty when the key is missing or ends the line.
std::string_view FieldText(std::string_view line, std::string_view key, bool quotesGroup = false);

// The key's value rounded to a whole number, halves to even; 0 when the value is empty.
// Raises EConvertError for a text that is not a number, EInvalidOp beyond 64 bits.
std::int64_t FieldNumber(std::string_view line, std::string_view key, std::string_view decimalChar);

// Only the letters a to z are mapped.
std::string ToUpperAscii(std::string_view text);

// True when the filter is empty or the line's "CN=" value equals it, a to z in any case.
bool MatchesConnectionFilter(std::string_view line, std::string_view connectionFilter);

struct LinePeriod {
  std::string_view LineMonth;  // columns 6 to 8
  std::string_view LineYear;  // columns 22 to 25
};
LinePeriod ReadLinePeriod(std::string_view line);

// "RX=", "TX=", "TT=" and "ERR=", in this order; the first failure ends the run.
TrafficTotals ReadLineCounters(std::string_view line, std::string_view decimalChar);

}  // namespace zevranto
