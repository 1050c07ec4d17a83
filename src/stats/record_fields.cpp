#include "stats/record_fields.h"

#include <cmath>
#include <cstring>

#include "run/byte_scan.h"
#include "run/failure.h"
#include "run/strings.h"
#include "stats/text_to_number.h"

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
  std::size_t position = PositionOf(key, line);
  return position == 0 ? std::string_view::npos : position - 1 + key.size();
}

std::string_view FieldText(std::string_view line, std::string_view key, bool quotesGroup) {
  return ValueAt(line, ValueStartOf(line, key), quotesGroup);
}

// The value at start when it is a plain run of digits, with an optional minus sign, ended
// by a blank or the line end, within the signed 64-bit range: nearly every field of a real
// log, read exactly and without floating point.
static bool ReadPlainInteger(std::string_view line, std::size_t start, std::int64_t& value) {
  std::size_t i = start, n = line.size();
  bool negative = line[i] == '-';
  i += negative;
  std::size_t firstDigit = i;
  std::uint64_t magnitude = 0;
  std::size_t stop = n - i < 18 ? n : i + 18;  // 18 digits never overflow
  for (; i < stop && static_cast<unsigned char>(line[i] - '0') <= 9; ++i) magnitude = magnitude * 10 + (line[i] - '0');
  if (i == firstDigit) return false;
  if (i < n && static_cast<unsigned char>(line[i] - '0') <= 9) {  // a 19th digit
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(line[i++] - '0');
    if (magnitude > (std::uint64_t{1} << 63) - (negative ? 0 : 1)) return false;
  }
  if (i < n && line[i] != ' ') return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Every value but a plain integer: kept out of line, so that the common path stays a
// small leaf function.
[[gnu::noinline]] static std::int64_t ConvertValue(std::string_view line, std::size_t start,
                                                   std::string_view decimalChar) {
  std::string_view text = ValueAt(line, start, false);
  std::optional<long double> number = TextToNumber(text, decimalChar);
  if (!number) {
    std::string message = "'";
    message += text;
    message += "' is not a valid floating point value";
    RaiseFailure(FailureClass::EConvertError, std::move(message), LinePosition::CurrentLine);
  }
  long double rounded = nearbyintl(*number);  // the default rounding mode: halves to even
  if (!(rounded >= -0x1p63L && rounded < 0x1p63L))
    RaiseFailure(FailureClass::EInvalidOp, "Invalid floating point operation", LinePosition::CurrentLine);
  return static_cast<std::int64_t>(rounded);
}

// FieldNumber of a key whose value begins at start (npos: the key is missing).
static std::int64_t NumberAt(std::string_view line, std::size_t start, std::string_view decimalChar) {
  std::int64_t value = 0;
  if (start == std::string_view::npos || start >= line.size()) return 0;
  if (ReadPlainInteger(line, start, value)) return value;
  return ConvertValue(line, start, decimalChar);
}

std::int64_t FieldNumber(std::string_view line, std::string_view key, std::string_view decimalChar) {
  return NumberAt(line, ValueStartOf(line, key), decimalChar);
}

static char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

bool MatchesConnectionFilter(std::string_view line, std::string_view connectionFilter) {
  if (connectionFilter.empty()) return true;
  std::string_view name = FieldText(line, "CN=", true);
  if (name.size() != connectionFilter.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(name[i]) != connectionFilter[i]) return false;
  return true;
}

LinePeriod ReadLinePeriod(std::string_view line) { return {CopyChars(line, 6, 3), CopyChars(line, 22, 4)}; }

// Where the values of "RX=", "TX=", "TT=" and "ERR=" begin, found in one pass: the first
// occurrence of a key is the first "=" that the key's letters precede, so this gives what
// four separate searches would. Only an "=" after X, T or R can end one of these keys.
struct CounterKeys {
  std::size_t Received = std::string_view::npos;
  std::size_t Sent = std::string_view::npos;
  std::size_t Seconds = std::string_view::npos;
  std::size_t Errors = std::string_view::npos;
};

static CounterKeys FindCounterKeys(std::string_view line) {
  static constexpr char kLastLetters[3] = {'X', 'T', 'R'};
  CounterKeys keys;
  int missing = 4;
  // Position 0 cannot end a key, which keeps data[-1] inside the line.
  for (std::size_t chunk = 1; chunk < line.size() && missing > 0; chunk += 64) {
    std::size_t size = line.size() - chunk < 64 ? line.size() - chunk : 64;
    for (std::uint64_t ends = KeyEndMask(line.data() + chunk, size, kLastLetters); ends != 0; ends &= ends - 1) {
      std::size_t at = chunk + static_cast<std::size_t>(__builtin_ctzll(ends));
      if (at < 2) continue;
      const char* key = line.data() + at;
      std::size_t* slot = nullptr;
      if (key[-1] == 'X') {
        if (key[-2] == 'R') slot = &keys.Received;
        else if (key[-2] == 'T') slot = &keys.Sent;
      } else if (key[-1] == 'T') {
        if (key[-2] == 'T') slot = &keys.Seconds;
      } else if (at >= 3 && key[-2] == 'R' && key[-3] == 'E') {
        slot = &keys.Errors;
      }
      if (slot && *slot == std::string_view::npos) {
        *slot = at + 1;
        --missing;
      }
    }
  }
  return keys;
}

TrafficTotals ReadLineCounters(std::string_view line, std::string_view decimalChar) {
  CounterKeys keys = FindCounterKeys(line);
  TrafficTotals counters;
  counters.Received = NumberAt(line, keys.Received, decimalChar);
  counters.Sent = NumberAt(line, keys.Sent, decimalChar);
  counters.Seconds = NumberAt(line, keys.Seconds, decimalChar);
  counters.Errors = NumberAt(line, keys.Errors, decimalChar);
  return counters;
}

}  // namespace zevranto
