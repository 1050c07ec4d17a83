/*
 * Searches and deletes by 1-based byte positions, which leaves 0 free to mean not found.
 */
#include "run/strings.h"

#include <cstring>

#include "run/byte_scan.h"

namespace zevranto {

std::size_t PositionOf(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  // FindBytes needs at least two bytes to look for, so a single byte goes to memchr.
  const void* found = needle.size() == 1 ? std::memchr(text.data(), needle[0], text.size())
                                         : FindBytes(text.data(), text.size(), needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1 : 0;
}

void DeleteChars(std::string& text, std::int64_t start, std::int64_t count) {
  auto size = static_cast<std::int64_t>(text.size());
  if (start < 1 || start > size || count <= 0) return;
  // Clamps the count to what is left: "abcdef" with start 5 and count 9 has 2 available, and "ef"
  // goes.
  std::int64_t available = size - start + 1;
  text.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count < available ? count : available));
}

}  // namespace zevranto
