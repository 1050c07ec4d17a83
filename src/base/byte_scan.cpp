#include "base/byte_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEVRANTO_X86 1
#endif

// Everything defined between the two is compiled for the instruction sets named, whatever
// the rest of the file is compiled for.
#define ZEVRANTO_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define ZEVRANTO_TARGET_BEGIN(sets) \
  ZEVRANTO_PRAGMA(clang attribute push(__attribute__((target(sets))), apply_to = function))
#define ZEVRANTO_TARGET_END _Pragma("clang attribute pop")
#else
#define ZEVRANTO_TARGET_BEGIN(sets) _Pragma("GCC push_options") ZEVRANTO_PRAGMA(GCC target(sets))
#define ZEVRANTO_TARGET_END _Pragma("GCC pop_options")
#endif

namespace zevranto {
namespace {

bool SameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Where chunk w of the block is read from: in place, or, for the first chunk (whose
// preceding bytes are given) and a short last one, from a copy, so that nothing outside the
// block is read.
const char* ChunkAt(const char* data, std::size_t size, std::size_t w, char before, char (&copy)[66]) {
  const char* chunk = data + w * 64;
  if (w > 0 && (w + 1) * 64 <= size) return chunk;
  std::size_t length = size - w * 64 < 64 ? size - w * 64 : 64;
  copy[0] = w == 0 ? '\n' : chunk[-2];
  copy[1] = w == 0 ? before : chunk[-1];
  std::memcpy(copy + 2, chunk, length);
  std::memset(copy + 2 + length, 0, 64 - length);
  return copy + 2;
}

// Each instruction set's Bytes: a vector of kWidth bytes, or of comparison results (all
// bits of a byte set or none), with one bit a byte in Mask.

namespace scalar {
struct Bytes {
  static constexpr std::size_t kWidth = 1;
  static Bytes Splat(char c) { return {static_cast<unsigned char>(c)}; }
  static Bytes Load(const char* at) { return Splat(*at); }
  Bytes Equals(Bytes other) const { return {static_cast<unsigned char>(value == other.value ? 0xFF : 0)}; }
  Bytes operator&(Bytes other) const { return {static_cast<unsigned char>(value & other.value)}; }
  Bytes operator|(Bytes other) const { return {static_cast<unsigned char>(value | other.value)}; }
  Bytes Without(Bytes other) const { return {static_cast<unsigned char>(value & ~other.value)}; }
  std::uint64_t Mask() const { return value >> 7; }
  unsigned char value;
};
#include "base/byte_scan_generic.h"
}  // namespace scalar

#if ZEVRANTO_X86

ZEVRANTO_TARGET_BEGIN("sse2")
namespace sse2 {
struct Bytes {
  static constexpr std::size_t kWidth = 16;
  static Bytes Splat(char c) { return {_mm_set1_epi8(c)}; }
  static Bytes Load(const char* at) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))}; }
  Bytes Equals(Bytes other) const { return {_mm_cmpeq_epi8(value, other.value)}; }
  Bytes operator&(Bytes other) const { return {_mm_and_si128(value, other.value)}; }
  Bytes operator|(Bytes other) const { return {_mm_or_si128(value, other.value)}; }
  Bytes Without(Bytes other) const { return {_mm_andnot_si128(other.value, value)}; }
  std::uint64_t Mask() const { return static_cast<std::uint32_t>(_mm_movemask_epi8(value)); }
  __m128i value;
};
#include "base/byte_scan_generic.h"
}  // namespace sse2
ZEVRANTO_TARGET_END

// Every processor with AVX2 counts bits in one instruction.
ZEVRANTO_TARGET_BEGIN("avx2,popcnt")
namespace avx2 {
struct Bytes {
  static constexpr std::size_t kWidth = 32;
  static Bytes Splat(char c) { return {_mm256_set1_epi8(c)}; }
  static Bytes Load(const char* at) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))}; }
  Bytes Equals(Bytes other) const { return {_mm256_cmpeq_epi8(value, other.value)}; }
  Bytes operator&(Bytes other) const { return {_mm256_and_si256(value, other.value)}; }
  Bytes operator|(Bytes other) const { return {_mm256_or_si256(value, other.value)}; }
  Bytes Without(Bytes other) const { return {_mm256_andnot_si256(other.value, value)}; }
  std::uint64_t Mask() const { return static_cast<std::uint32_t>(_mm256_movemask_epi8(value)); }
  __m256i value;
};
#include "base/byte_scan_generic.h"
}  // namespace avx2
ZEVRANTO_TARGET_END

#endif

struct Kernel {
  const char* (*FindBytes)(const char* text, std::size_t size, const char* needle, std::size_t length);
  BlockSummary (*IndexBlock)(const char* data, std::size_t size, char before, const ScanPatterns& patterns,
                             BlockBitmaps bitmaps);
};

// In the order of ScanKernel.
constexpr Kernel kKernels[] = {
    {scalar::FindBytes, scalar::IndexBlock},
#if ZEVRANTO_X86
    {sse2::FindBytes, sse2::IndexBlock},
    {avx2::FindBytes, avx2::IndexBlock},
#endif
};
constexpr std::size_t kKernelCount = sizeof kKernels / sizeof kKernels[0];

ScanKernel BestKernel() {
#if ZEVRANTO_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ScanKernel::Avx2 : ScanKernel::Sse2;
#else
  return ScanKernel::Scalar;
#endif
}

// The kernel of this processor, chosen once.
const ScanKernel kBest = BestKernel();
const Kernel& kBestKernel = kKernels[static_cast<std::size_t>(kBest)];

}  // namespace

bool HasScanKernel(ScanKernel kernel) { return static_cast<std::size_t>(kernel) < kKernelCount && kernel <= kBest; }

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return kBestKernel.FindBytes(text, size, needle, length);
}

const char* FindBytesWith(ScanKernel kernel, const char* text, std::size_t size, const char* needle,
                          std::size_t length) {
  return kKernels[static_cast<std::size_t>(kernel)].FindBytes(text, size, needle, length);
}

BlockSummary IndexBlock(const char* data, std::size_t size, char before, const ScanPatterns& patterns,
                        BlockBitmaps bitmaps) {
  return kBestKernel.IndexBlock(data, size, before, patterns, bitmaps);
}

BlockSummary IndexBlockWith(ScanKernel kernel, const char* data, std::size_t size, char before,
                            const ScanPatterns& patterns, BlockBitmaps bitmaps) {
  return kKernels[static_cast<std::size_t>(kernel)].IndexBlock(data, size, before, patterns, bitmaps);
}

// The key ends of a piece of a line, from the same kernel as the block index: the piece is
// scanned from a copy, its preceding byte first.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const ScanPatterns& patterns) {
  std::uint64_t keyEnds = 0, unused[2];
  IndexBlock(data, size < 64 ? size : 64, data[-1], patterns, {unused, &keyEnds, unused + 1});
  return keyEnds;
}

}  // namespace zevranto
