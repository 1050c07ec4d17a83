// Log texts (bytes of an old single-byte code page) made safe for the machine formats:
// a byte beyond ASCII stands for its Latin-1 character; and amounts as they write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

// An RFC 4180 field: quoted, quotes doubled, when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text);

// A JSON string with its quotes: " and \ escaped, every control character and every one
// beyond ASCII as \uXXXX. The text's characters are its bytes as Latin-1, or with utf8 those
// of its UTF-8, which it must be.
void AppendJsonString(std::string& out, std::string_view text, bool utf8 = false);

__extension__ typedef __int128 WideWhole;

// A whole number of up to 128 bits, as std::to_string writes one of 64.
void AppendWhole(std::string& out, WideWhole value);

// Hundredths of the currency as 1234.56: "." whatever the locale, never grouped; not below 0.
void AppendCents(std::string& out, WideWhole cents);

// XML character data or attribute text: <, &, > and " escaped, a character beyond ASCII as
// a character reference, one that XML 1.0 does not allow as U+FFFD; the characters as for
// AppendJsonString.
void AppendXmlText(std::string& out, std::string_view text, bool utf8 = false);

}  // namespace zevranto
