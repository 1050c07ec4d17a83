#include "base/byte_scan.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEVRANTO_X86 1
#endif

// A namespace of kernels compiled for the instruction sets named, whatever the rest of the
// file is compiled for. Not a flag on the whole file: the inline functions of the headers
// would be compiled for AVX2 too, and the linker could keep those copies for every caller.
// clang-format off
#define ZEVRANTO_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define ZEVRANTO_KERNELS_BEGIN(name, sets) \
  ZEVRANTO_PRAGMA(clang attribute push(__attribute__((target(sets))), apply_to = function)) namespace name {
#define ZEVRANTO_KERNELS_END } _Pragma("clang attribute pop")
#else
#define ZEVRANTO_KERNELS_BEGIN(name, sets) _Pragma("GCC push_options") ZEVRANTO_PRAGMA(GCC target(sets)) namespace name {
#define ZEVRANTO_KERNELS_END } _Pragma("GCC pop_options")
#endif
// clang-format on

namespace zevranto {
namespace {

bool SameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// A text too short for a vector of positions, a byte at a time.
const char* FindBytesInShortText(const char* text, std::size_t size, const char* needle, std::size_t length) {
  for (std::size_t i = 0; i + length <= size; ++i)
    if (SameBytes(text + i, needle, length)) return text + i;
  return nullptr;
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

// Each instruction set's Bytes, a register of bytes (or of comparison results: every bit
// of a byte set, or none), and Mask, the top bit of each of its bytes, one bit a byte.

// Eight bytes in a word, for processors without kernels of their own; the word's top bits
// are gathered by one multiplication (each lands in a bit of its own of the top byte).
namespace scalar {
using Bytes = std::uint64_t __attribute__((vector_size(8)));
std::uint64_t Mask(Bytes bytes) { return (bytes[0] & 0x8080808080808080) * 0x0002040810204081 >> 56; }
static_assert(std::endian::native == std::endian::little, "a byte's place in the word is its place in memory");
#include "base/byte_scan_generic.h"
}  // namespace scalar

#if ZEVRANTO_X86

ZEVRANTO_KERNELS_BEGIN(sse2, "sse2")
using Bytes = __m128i;
std::uint64_t Mask(Bytes bytes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); }
#include "base/byte_scan_generic.h"
ZEVRANTO_KERNELS_END

// Every processor with AVX2 counts bits in one instruction.
ZEVRANTO_KERNELS_BEGIN(avx2, "avx2,popcnt")
using Bytes = __m256i;
std::uint64_t Mask(Bytes bytes) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)); }
#include "base/byte_scan_generic.h"
ZEVRANTO_KERNELS_END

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

// The kernel of this processor, chosen once (the scalar one until then, for a scan from
// another file's initialisation).
const ScanKernel kBest = BestKernel();

}  // namespace

bool HasScanKernel(ScanKernel kernel) { return static_cast<std::size_t>(kernel) < kKernelCount && kernel <= kBest; }

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return FindBytesWith(kBest, text, size, needle, length);
}

const char* FindBytesWith(ScanKernel kernel, const char* text, std::size_t size, const char* needle,
                          std::size_t length) {
  return kKernels[static_cast<std::size_t>(kernel)].FindBytes(text, size, needle, length);
}

BlockSummary IndexBlock(const char* data, std::size_t size, char before, const ScanPatterns& patterns,
                        BlockBitmaps bitmaps) {
  return IndexBlockWith(kBest, data, size, before, patterns, bitmaps);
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
