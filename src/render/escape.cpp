#include "render/escape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "base/utf8.h"

namespace zevranto {

void AppendWhole(std::string& out, WideWhole value) {
  __extension__ typedef unsigned __int128 Magnitude;
  Magnitude magnitude = value < 0 ? 0 - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
  if (magnitude <= UINT64_MAX) {  // the common case, without 128-bit division
    if (value < 0) out += '-';
    out += std::to_string(static_cast<std::uint64_t>(magnitude));
    return;
  }
  char digits[40];
  std::size_t at = sizeof digits;
  for (; magnitude != 0; magnitude /= 10) digits[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
  if (value < 0) digits[--at] = '-';
  out.append(digits + at, sizeof digits - at);
}

void AppendCents(std::string& out, WideWhole cents) {
  AppendWhole(out, cents / 100);
  out += '.';
  out += static_cast<char>('0' + cents % 100 / 10);
  out += static_cast<char>('0' + cents % 10);
}

// A number below 10^8 as eight digits, leading zeros and all.
static char* PutEight(char* out, std::uint64_t value) {
  std::uint64_t x = EightDigits(value) + 0x3030303030303030;
  std::memcpy(out, &x, 8);
  return out + 8;
}

char* PutWholeDigits(char* out, std::uint64_t magnitude) {
  // The digits before the last eight (before the last sixteen), then those in eights.
  std::uint64_t low = magnitude % 100000000, high = magnitude / 100000000;
  if (high >= 100000000) {
    out = PutWhole(out, static_cast<std::int64_t>(high / 100000000));
    out = PutEight(out, high % 100000000);
  } else {
    out = PutWhole(out, static_cast<std::int64_t>(high));
  }
  return PutEight(out, low);
}

char* PutCents(char* out, std::int64_t cents) {
  out = PutWhole(out, cents / 100);
  *out++ = '.';
  *out++ = static_cast<char>('0' + cents % 100 / 10);
  *out++ = static_cast<char>('0' + cents % 10);
  return out;
}

static const char kHex[] = "0123456789ABCDEF";

// The bytes for which plain(byte) holds, as a table.
template <typename Plain>
static constexpr std::array<bool, 256> ByteTable(Plain plain) {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = plain(byte);
  return table;
}

// ASCII that needs no quotes.
static constexpr std::array<bool, 256> kCsvPlain =
    ByteTable([](int byte) { return byte < 0x80 && byte != ',' && byte != '"' && byte != '\r' && byte != '\n'; });

// The plain bytes of text from at on copied to out as they are read, with no call to copy
// the few bytes of the usual texts: where the first other one stands.
static std::size_t CopyPlainFrom(std::string_view text, std::size_t at, const std::array<bool, 256>& plain,
                                 char*& out) {
  for (; at < text.size() && plain[static_cast<unsigned char>(text[at])]; ++at) *out++ = text[at];
  return at;
}

char* PutCsvField(char* out, std::string_view text) {
  char* start = out;
  if (CopyPlainFrom(text, 0, kCsvPlain, out) == text.size()) return out;  // the usual field, as it is
  out = start;
  bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) *out++ = '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      *out++ = static_cast<char>(0xC0 | (byte >> 6));
      *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      if (c == '"') *out++ = '"';
      *out++ = c;
    }
  }
  if (quoted) *out++ = '"';
  return out;
}

// Each character of text: its bytes as Latin-1, or with utf8 the code points of its UTF-8.
template <typename Take>
static void ForEachCharacter(std::string_view text, bool utf8, Take take) {
  for (std::size_t at = 0; at < text.size();) {
    if (!utf8) {
      take(static_cast<char32_t>(static_cast<unsigned char>(text[at++])));
    } else if (std::optional<char32_t> c = Utf8Character(text, at)) {
      take(*c);
    } else {
      take(U'\uFFFD');  // not UTF-8 after all: never given so
      ++at;
    }
  }
}

// The hex digits of code, at least digits of them.
static void AppendHex(std::string& out, char32_t code, int digits) {
  int shown = digits;
  while (shown < 8 && (code >> (4 * shown)) != 0) ++shown;
  for (int i = shown - 1; i >= 0; --i) out += kHex[(code >> (4 * i)) & 0xF];
}

void AppendJsonString(std::string& out, std::string_view text, bool utf8) {
  out += '"';
  ForEachCharacter(text, utf8, [&](char32_t c) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Beyond the basic plane as the pair of surrogates that stands for it.
      if (c > 0xFFFF) {
        out += "\\u";
        AppendHex(out, 0xD800 + ((c - 0x10000) >> 10), 4);
        c = 0xDC00 + ((c - 0x10000) & 0x3FF);
      }
      out += "\\u";
      AppendHex(out, c, 4);
    } else {
      out += static_cast<char>(c);
    }
  });
  out += '"';
}

// Printable ASCII but the quote and the backslash: as it is in a JSON string.
static constexpr std::array<bool, 256> kJsonPlain =
    ByteTable([](int byte) { return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\'; });

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  for (std::size_t at = 0;;) {
    std::size_t plain = CopyPlainFrom(text, at, kJsonPlain, out);
    if (plain == text.size()) break;
    auto byte = static_cast<unsigned char>(text[plain]);
    at = plain + 1;
    *out++ = '\\';
    if (byte == '"' || byte == '\\') {
      *out++ = static_cast<char>(byte);
    } else {  // a control character, or one of Latin-1 beyond ASCII
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

void AppendXmlText(std::string& out, std::string_view text, bool utf8) {
  ForEachCharacter(text, utf8, [&](char32_t c) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n':
      case '\r': out += static_cast<char>(c); break;
      default:
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
          out += "&#xFFFD;";
        } else if (c >= 0x7F) {
          out += "&#x";
          AppendHex(out, c, 2);
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
  });
}

}  // namespace zevranto
