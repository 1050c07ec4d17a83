// Log texts (bytes of an old single-byte code page) made safe for the machine formats:
// a byte beyond ASCII stands for its Latin-1 character; and amounts as they write them.
#pragma once

#include <cstdint>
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

// Hundredths of the currency as 1234.56: "." whatever the locale, never grouped; not below 0.
void AppendCents(std::string& out, WideWhole cents);
// The same of 64 bits at out, which has room for kCentsBound bytes. Returns its end.
char* PutCents(char* out, std::int64_t cents);
constexpr std::size_t kCentsBound = 24;

// XML character data or attribute text: <, &, > and " escaped, a character beyond ASCII as
// a character reference, one that XML 1.0 does not allow as U+FFFD; the characters as for
// AppendJsonString.
void AppendXmlText(std::string& out, std::string_view text, bool utf8 = false);

}  // namespace zevranto
