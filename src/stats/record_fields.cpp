#include "stats/record_fields.h"

#include <cmath>
#include <cstring>

#include "run/failure.h"
#include "run/strings.h"
#include "stats/text_to_number.h"

namespace zevranto {

std::string_view FieldText(std::string_view line, std::string_view key, bool quotesGroup) {
  std::size_t position = PositionOf(key, line);
  if (position == 0) return {};
  std::size_t start = position - 1 + key.size();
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

// The common field: blanks, a sign, digits, blanks, within 64 bits. Exact without any
// floating point; anything else takes the general conversion.
static bool ReadPlainInteger(std::string_view text, std::int64_t& value) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = i < n && text[i] == '-';
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t firstDigit = i;
  std::uint64_t magnitude = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<unsigned>(text[i] - '0'), &magnitude))
      return false;
  }
  if (i == firstDigit) return false;
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (magnitude > kLimit - (negative ? 0 : 1)) return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

std::int64_t FieldNumber(std::string_view line, std::string_view key, std::string_view decimalChar) {
  std::string_view text = FieldText(line, key);
  if (text.empty()) return 0;
  std::int64_t value = 0;
  if (ReadPlainInteger(text, value)) return value;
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

TrafficTotals ReadLineCounters(std::string_view line, std::string_view decimalChar) {
  TrafficTotals counters;
  counters.Received = FieldNumber(line, "RX=", decimalChar);
  counters.Sent = FieldNumber(line, "TX=", decimalChar);
  counters.Seconds = FieldNumber(line, "TT=", decimalChar);
  counters.Errors = FieldNumber(line, "ERR=", decimalChar);
  return counters;
}

}  // namespace zevranto
