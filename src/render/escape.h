// Log texts (bytes of an old single-byte code page) made safe for the machine formats:
// a byte beyond ASCII stands for its Latin-1 character; and amounts as they write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

// An RFC 4180 field: quoted, quotes doubled, when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text);

// A JSON string with its quotes: " and \ escaped, every control byte and every byte beyond
// ASCII as \u00XX.
void AppendJsonString(std::string& out, std::string_view text);

__extension__ typedef __int128 WideWhole;

// A whole number of up to 128 bits, as std::to_string writes one of 64.
void AppendWhole(std::string& out, WideWhole value);

// Hundredths of the currency as 1234.56: "." whatever the locale, never grouped; not below 0.
void AppendCents(std::string& out, WideWhole cents);

// XML character data or attribute text: <, &, > and " escaped, a byte beyond ASCII as a
// character reference, a control byte that XML 1.0 does not allow as U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

}  // namespace zevranto
