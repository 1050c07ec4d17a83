// The byte scans of the log pass, in SSE2 for every x86-64 and AVX2 where the processor
// has it (chosen once, at the start), and eight bytes a word elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zevranto {

// Ends a text file: nothing after it is read.
constexpr char kCtrlZ = 0x1A;

// First occurrence of needle (length at least 2) in text, or nullptr.
const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length);

// Where the first occurrence of a non-empty needle begins in text, or npos.
inline std::size_t Find(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  const void* found = needle.size() == 1 ? std::memchr(text.data(), needle[0], text.size())
                                         : FindBytes(text.data(), text.size(), needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

inline bool Contains(std::string_view text, std::string_view needle) {
  return Find(text, needle) != std::string_view::npos;
}

// What the block index marks: an "=" after any of three key letters, and an "=" after the
// two marker letters.
struct ScanPatterns {
  std::array<char, 3> KeyLetters;
  std::array<char, 2> Marker;
};

// For the (at most 64) bytes from data on: bit i is set when data[i] is "=" and data[i-1]
// one of the three key letters; data[-1] must be readable, and counts for bit 0.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const ScanPatterns& patterns);

// A bit per byte, 64 bytes a word, of a block's structure: the line ends, the "=" signs
// after one of three key letters, and the "=" signs after the two marker letters.
struct BlockBitmaps {
  std::uint64_t* LineEnds;
  std::uint64_t* KeyEnds;
  std::uint64_t* MarkerEnds;
};

// What the index saw besides the bitmaps.
struct BlockSummary {
  std::size_t LineEnds;  // the LFs
  bool Plain;  // no Ctrl-Z, and every CR right before an LF (a CR given as the byte before included)
};

// The bitmaps of data[0, size); before is the byte that precedes data[0], and the byte
// before that counts as an LF. Each bitmap has room for (size + 63) / 64 words; bits from
// size on are zero.
BlockSummary IndexBlock(const char* data, std::size_t size, char before, const ScanPatterns& patterns,
                        BlockBitmaps bitmaps);

// The same scans by a kernel of choice that HasScanKernel grants, so that the tests hold
// each one against a reference.
enum class ScanKernel { Scalar, Sse2, Avx2 };
bool HasScanKernel(ScanKernel kernel);
const char* FindBytesWith(ScanKernel kernel, const char* text, std::size_t size, const char* needle,
                          std::size_t length);
BlockSummary IndexBlockWith(ScanKernel kernel, const char* data, std::size_t size, char before,
                            const ScanPatterns& patterns, BlockBitmaps bitmaps);

}  // namespace zevranto
