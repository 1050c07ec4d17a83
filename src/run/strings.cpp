#include "run/strings.h"

#include "run/byte_scan.h"

#include <cstring>

namespace zevranto {

std::size_t FindFirst(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  const void* found = needle.size() == 1 ? std::memchr(text.data(), needle[0], text.size())
                                         : FindBytes(text.data(), text.size(), needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

std::size_t PositionOf(std::string_view needle, std::string_view text) {
  std::size_t offset = FindFirst(text, needle);
  return offset == std::string_view::npos ? 0 : offset + 1;
}

void DeleteChars(std::string& text, std::int64_t start, std::int64_t count) {
  auto size = static_cast<std::int64_t>(text.size());
  if (start < 1 || start > size || count <= 0) return;
  std::int64_t available = size - start + 1;
  text.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count < available ? count : available));
}

}  // namespace zevranto
