// Log texts (bytes of an old single-byte code page) made safe for the machine formats:
// a byte beyond ASCII stands for its Latin-1 character; and amounts as they write them.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zevranto {

// An RFC 4180 field at out, which has room for CsvFieldBound bytes: quoted, quotes doubled,
// when it holds a comma, a quote or a line end. Returns its end.
char* PutCsvField(char* out, std::string_view text);
constexpr std::size_t CsvFieldBound(std::size_t size) { return 2 + 2 * size; }

// A JSON string with its quotes: " and \ escaped, every control character and every one
// beyond ASCII as \uXXXX. The text's characters are its bytes as Latin-1, or with utf8 those
// of its UTF-8, which it must be.
void AppendJsonString(std::string& out, std::string_view text, bool utf8 = false);
// The same of a text in Latin-1 at out, which has room for JsonStringBound bytes. Returns its end.
char* PutJsonString(char* out, std::string_view text);
constexpr std::size_t JsonStringBound(std::size_t size) { return 2 + 6 * size; }

__extension__ typedef __int128 WideWhole;

// A whole number of up to 128 bits, as std::to_string writes one of 64.
void AppendWhole(std::string& out, WideWhole value);

// A whole number as std::to_chars writes it, at out, which has room for kWholeBound bytes:
// up to 8 digits at once, so that it may write over up to 7 bytes after its end. Returns its end.
constexpr std::size_t kWholeBound = 24;
char* PutWholeDigits(char* out, std::uint64_t magnitude);  // more than 8 digits
// The eight digits of a number below 10^8 as bytes of 0 to 9, the first in the lowest byte:
// halves of four digits, then quarters of two, then bytes.
[[gnu::always_inline]] constexpr std::uint64_t EightDigits(std::uint64_t value) {
  std::uint64_t x = value / 10000 | value % 10000 << 32;
  std::uint64_t high = (x * 10486 >> 20) & 0x0000007F0000007F;  // / 100 of each half below 10000
  x = high | (x - high * 100) << 16;
  high = (x * 103 >> 10) & 0x000F000F000F000F;  // / 10 of each quarter below 100
  return high | (x - high * 10) << 8;
}
[[gnu::always_inline]] inline char* PutWhole(char* out, std::int64_t value) {
  if constexpr (std::endian::native != std::endian::little) {
    return std::to_chars(out, out + kWholeBound, value).ptr;
  } else {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
      *out++ = '-';
      magnitude = 0 - magnitude;
    }
    if (magnitude < 10) {  // the usual errors, and the like
      *out = static_cast<char>('0' + magnitude);
      return out + 1;
    }
    if (magnitude >= 100000000) return PutWholeDigits(out, magnitude);
    std::uint64_t x = EightDigits(magnitude);
    // The leading zeros are the lowest bytes that are 0; the last digit always stays.
    int zeros = std::countr_zero(x | std::uint64_t{1} << 56) / 8;
    x = (x + 0x3030303030303030) >> (8 * zeros);
    std::memcpy(out, &x, 8);
    return out + (8 - zeros);
  }
}

// Hundredths of the currency as 1234.56: "." whatever the locale, never grouped; not below 0.
void AppendCents(std::string& out, WideWhole cents);
// The same of 64 bits at out, which has room for kCentsBound bytes. Returns its end.
char* PutCents(char* out, std::int64_t cents);
constexpr std::size_t kCentsBound = kWholeBound;

// XML character data or attribute text: <, &, > and " escaped, a character beyond ASCII as
// a character reference, one that XML 1.0 does not allow as U+FFFD; the characters as for
// AppendJsonString.
void AppendXmlText(std::string& out, std::string_view text, bool utf8 = false);

}  // namespace zevranto
