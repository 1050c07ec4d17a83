// Byte-exact string operations with 1-based positions that clamp at the ends of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

// 1-based position of the first occurrence of needle in text; 0 when there is none or
// either is empty.
std::size_t PositionOf(std::string_view needle, std::string_view text);

// At most count bytes of text from position start on; a start below 1 counts as 1.
inline std::string_view CopyChars(std::string_view text, std::int64_t start, std::int64_t count) {
  if (start < 1) start = 1;
  auto size = static_cast<std::int64_t>(text.size());
  if (start > size || count <= 0) return {};
  std::int64_t available = size - start + 1;
  return text.substr(static_cast<std::size_t>(start - 1),
                     static_cast<std::size_t>(count < available ? count : available));
}

// Same length and same bytes; inline, as the month and year texts of every record are
// compared with it.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Removes at most count bytes from position start on; nothing when start is outside the
// text or count is not positive.
void DeleteChars(std::string& text, std::int64_t start, std::int64_t count);

}  // namespace zevranto
