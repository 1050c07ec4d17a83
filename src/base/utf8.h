// One character of UTF-8 text, for the few texts that come in the user's character set (a
// currency, a connection name typed in a UTF-8 locale) rather than the dialer's Latin-1.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zevranto {

// The code point of the UTF-8 character at text[at], taken; none for bytes that are not
// one (overlong, a surrogate, beyond U+10FFFF, cut short).
inline std::optional<char32_t> Utf8Character(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  at += length;
  return code;
}

inline bool ValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();)
    if (!Utf8Character(text, at)) return false;
  return true;
}

}  // namespace zevranto
