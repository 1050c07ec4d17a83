#include "run/strings.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zevranto {

static bool SameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Compares the needle's first and last bytes with 16 positions at a time and checks the
// bytes between only where both match: for the short keys of a log line this is several
// times faster than memmem, which sets up tables for every call.
static const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  if (length == 1) return static_cast<const char*>(std::memchr(text, needle[0], size));
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[length - 1]);
  for (; i + length - 1 + 16 <= size; i += 16) {
    __m128i firstBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    __m128i lastBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, firstBlock), _mm_cmpeq_epi8(last, lastBlock))));
    for (; mask != 0; mask &= mask - 1) {
      const char* candidate = text + i + static_cast<unsigned>(__builtin_ctz(mask));
      if (SameBytes(candidate + 1, needle + 1, length - 2)) return candidate;
    }
  }
#endif
  for (; i + length <= size; ++i)
    if (text[i] == needle[0] && SameBytes(text + i + 1, needle + 1, length - 1)) return text + i;
  return nullptr;
}

std::size_t FindFirst(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  const char* found = FindBytes(text.data(), text.size(), needle.data(), needle.size());
  return found ? static_cast<std::size_t>(found - text.data()) : std::string_view::npos;
}

std::size_t PositionOf(std::string_view needle, std::string_view text) {
  std::size_t offset = FindFirst(text, needle);
  return offset == std::string_view::npos ? 0 : offset + 1;
}

std::string_view CopyChars(std::string_view text, std::int64_t start, std::int64_t count) {
  if (start < 1) start = 1;
  auto size = static_cast<std::int64_t>(text.size());
  if (start > size || count <= 0) return {};
  std::int64_t available = size - start + 1;
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count < available ? count : available));
}

void DeleteChars(std::string& text, std::int64_t start, std::int64_t count) {
  auto size = static_cast<std::int64_t>(text.size());
  if (start < 1 || start > size || count <= 0) return;
  std::int64_t available = size - start + 1;
  text.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count < available ? count : available));
}

}  // namespace zevranto
