// Byte-exact string operations with 1-based positions that clamp at the ends of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

// Offset of the first occurrence of a non-empty needle in text, or npos.
std::size_t FindFirst(std::string_view text, std::string_view needle);

// 1-based position of the first occurrence of needle in text; 0 when there is none or
// either is empty.
std::size_t PositionOf(std::string_view needle, std::string_view text);

// At most count bytes of text from position start on; a start below 1 counts as 1.
std::string_view CopyChars(std::string_view text, std::int64_t start, std::int64_t count);

// Removes at most count bytes from position start on; nothing when start is outside the
// text or count is not positive.
void DeleteChars(std::string& text, std::int64_t start, std::int64_t count);

}  // namespace zevranto
