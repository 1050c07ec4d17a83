#include "base/byte_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEVRANTO_X86 1
#endif

namespace zevranto {

static bool SameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

static const char* FindBytesScalar(const char* text, std::size_t size, const char* needle, std::size_t length,
                                   std::size_t from) {
  for (std::size_t i = from; i + length <= size; ++i)
    if (text[i] == needle[0] && SameBytes(text + i + 1, needle + 1, length - 1)) return text + i;
  return nullptr;
}

#if ZEVRANTO_X86

// The needle's first and last bytes are compared with a whole vector of positions, and
// the bytes between only where both match. The last vector overlaps the one before it
// instead of falling back to a byte loop; positions already checked are masked off.
#define ZEVRANTO_FIND_BYTES(NAME, TARGET, VEC, WIDTH, SET1, LOAD, CMPEQ, AND, MOVEMASK)                        \
  TARGET static const char* NAME(const char* text, std::size_t size, const char* needle, std::size_t length) { \
    if (size < length - 1 + WIDTH) return FindBytesScalar(text, size, needle, length, 0);                      \
    const VEC first = SET1(needle[0]);                                                                         \
    const VEC last = SET1(needle[length - 1]);                                                                 \
    const std::size_t lastStart = size - (length - 1) - WIDTH;                                                 \
    for (std::size_t i = 0;; i += WIDTH) {                                                                     \
      std::uint64_t skip = 0;                                                                                  \
      if (i >= lastStart) {                                                                                    \
        skip = i - lastStart;                                                                                  \
        i = lastStart;                                                                                         \
      }                                                                                                        \
      VEC firstBlock = LOAD(reinterpret_cast<const VEC*>(text + i));                                           \
      VEC lastBlock = LOAD(reinterpret_cast<const VEC*>(text + i + length - 1));                               \
      auto mask = static_cast<std::uint32_t>(MOVEMASK(AND(CMPEQ(first, firstBlock), CMPEQ(last, lastBlock)))); \
      mask &= static_cast<std::uint32_t>(~((std::uint64_t{1} << (skip & 63)) - 1));                            \
      for (; mask != 0; mask &= mask - 1) {                                                                    \
        const char* candidate = text + i + static_cast<unsigned>(__builtin_ctz(mask));                         \
        if (SameBytes(candidate + 1, needle + 1, length - 2)) return candidate;                                \
      }                                                                                                        \
      if (i == lastStart) return nullptr;                                                                      \
    }                                                                                                          \
  }

ZEVRANTO_FIND_BYTES(FindBytesSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128,
                    _mm_movemask_epi8)
ZEVRANTO_FIND_BYTES(FindBytesAvx2, __attribute__((target("avx2"))), __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256,
                    _mm256_cmpeq_epi8, _mm256_and_si256, _mm256_movemask_epi8)

static bool AnySse2(__m128i v) { return _mm_movemask_epi8(v) != 0; }
__attribute__((target("avx2"))) static bool AnyAvx2(__m256i v) { return !_mm256_testz_si256(v, v); }

static const bool kHasAvx2 = __builtin_cpu_supports("avx2");

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return kHasAvx2 ? FindBytesAvx2(text, size, needle, length) : FindBytesSse2(text, size, needle, length);
}

#else

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return FindBytesScalar(text, size, needle, length, 0);
}

#endif

// Where chunk w of the block is read from: in place, or, for the first chunk (whose
// preceding bytes are given) and a short last one, from a copy, so that nothing outside the
// block is read.
static const char* ChunkAt(const char* data, std::size_t size, std::size_t w, char before, char (&copy)[66]) {
  const char* chunk = data + w * 64;
  if (w > 0 && (w + 1) * 64 <= size) return chunk;
  std::size_t length = size - w * 64 < 64 ? size - w * 64 : 64;
  copy[0] = w == 0 ? '\n' : chunk[-2];
  copy[1] = w == 0 ? before : chunk[-1];
  std::memcpy(copy + 2, chunk, length);
  std::memset(copy + 2 + length, 0, 64 - length);
  return copy + 2;
}

static BlockSummary IndexScalar(const char* data, std::size_t size, char before, const char (&keys)[3],
                                const char (&marker)[2], BlockBitmaps bitmaps) {
  BlockSummary summary{0, true};
  for (std::size_t w = 0; w < (size + 63) / 64; ++w) {
    char copy[66];
    const char* chunk = ChunkAt(data, size, w, before, copy);
    std::uint64_t lineEnds = 0, keyEnds = 0, markerEnds = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      char c = chunk[i], previous = chunk[static_cast<std::ptrdiff_t>(i) - 1],
           beforePrevious = chunk[static_cast<std::ptrdiff_t>(i) - 2];
      bool equals = c == '=';
      lineEnds |= static_cast<std::uint64_t>(c == '\n') << i;
      keyEnds |=
          static_cast<std::uint64_t>(equals && (previous == keys[0] || previous == keys[1] || previous == keys[2]))
          << i;
      markerEnds |= static_cast<std::uint64_t>(equals && previous == marker[1] && beforePrevious == marker[0]) << i;
      if (c == kCtrlZ || (previous == '\r' && c != '\n')) summary.Plain = false;
    }
    bitmaps.LineEnds[w] = lineEnds;
    bitmaps.KeyEnds[w] = keyEnds;
    bitmaps.MarkerEnds[w] = markerEnds;
    summary.LineEnds += static_cast<std::size_t>(__builtin_popcountll(lineEnds));
  }
  return summary;
}

#if ZEVRANTO_X86

// Each vector is compared with its bytes and with the bytes one and two before them, so
// that a pattern of up to three bytes needs no shift across vectors; the constants are set up once a block.
// Irregular bytes (a Ctrl-Z, a byte after a CR that is no LF) are gathered in one vector.
#define ZEVRANTO_INDEX(NAME, TARGET, VEC, WIDTH, SET1, LOAD, CMPEQ, AND, OR, ANDNOT, MOVEMASK, ZERO, ANY)    \
  TARGET static BlockSummary NAME(const char* data, std::size_t size, char before, const char(&keys)[3],     \
                                  const char(&marker)[2], BlockBitmaps bitmaps) {                            \
    const VEC lf = SET1('\n'), cr = SET1('\r'), ctrlZ = SET1(kCtrlZ), equals = SET1('='), a = SET1(keys[0]), \
              b = SET1(keys[1]), c = SET1(keys[2]), m0 = SET1(marker[0]), m1 = SET1(marker[1]);              \
    VEC irregular = ZERO();                                                                                  \
    std::size_t lineCount = 0;                                                                               \
    for (std::size_t w = 0; w < (size + 63) / 64; ++w) {                                                     \
      char copy[66];                                                                                         \
      const char* chunk = ChunkAt(data, size, w, before, copy);                                              \
      std::uint64_t lineEnds = 0, keyEnds = 0, markerEnds = 0;                                               \
      for (std::size_t at = 0; at < 64; at += WIDTH) {                                                       \
        VEC bytes = LOAD(reinterpret_cast<const VEC*>(chunk + at));                                          \
        VEC previous = LOAD(reinterpret_cast<const VEC*>(chunk + at - 1));                                   \
        VEC beforePrevious = LOAD(reinterpret_cast<const VEC*>(chunk + at - 2));                             \
        VEC isLf = CMPEQ(bytes, lf), eq = CMPEQ(bytes, equals);                                              \
        VEC key = AND(eq, OR(OR(CMPEQ(previous, a), CMPEQ(previous, b)), CMPEQ(previous, c)));               \
        irregular = OR(irregular, OR(CMPEQ(bytes, ctrlZ), ANDNOT(isLf, CMPEQ(previous, cr))));               \
        lineEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(MOVEMASK(isLf))) << at;            \
        keyEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(MOVEMASK(key))) << at;              \
        markerEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(                                 \
                          MOVEMASK(AND(AND(eq, CMPEQ(previous, m1)), CMPEQ(beforePrevious, m0)))))           \
                      << at;                                                                                 \
      }                                                                                                      \
      bitmaps.LineEnds[w] = lineEnds;                                                                        \
      bitmaps.KeyEnds[w] = keyEnds;                                                                          \
      bitmaps.MarkerEnds[w] = markerEnds;                                                                    \
      lineCount += static_cast<std::size_t>(__builtin_popcountll(lineEnds));                                 \
    }                                                                                                        \
    return {lineCount, !ANY(irregular)};                                                                     \
  }

ZEVRANTO_INDEX(IndexSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128, _mm_or_si128,
               _mm_andnot_si128, _mm_movemask_epi8, _mm_setzero_si128, AnySse2)
// Every processor with AVX2 counts bits in one instruction.
ZEVRANTO_INDEX(IndexAvx2, __attribute__((target("avx2,popcnt"))), __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256,
               _mm256_cmpeq_epi8, _mm256_and_si256, _mm256_or_si256, _mm256_andnot_si256, _mm256_movemask_epi8,
               _mm256_setzero_si256, AnyAvx2)

#endif

bool HasScanKernel(ScanKernel kernel) {
#if ZEVRANTO_X86
  return kernel != ScanKernel::Avx2 || kHasAvx2;
#else
  return kernel == ScanKernel::Scalar;
#endif
}

BlockSummary IndexBlockWith(ScanKernel kernel, const char* data, std::size_t size, char before, const char (&keys)[3],
                            const char (&marker)[2], BlockBitmaps bitmaps) {
#if ZEVRANTO_X86
  if (kernel == ScanKernel::Avx2) return IndexAvx2(data, size, before, keys, marker, bitmaps);
  if (kernel == ScanKernel::Sse2) return IndexSse2(data, size, before, keys, marker, bitmaps);
#endif
  (void)kernel;
  return IndexScalar(data, size, before, keys, marker, bitmaps);
}

BlockSummary IndexBlock(const char* data, std::size_t size, char before, const char (&keys)[3], const char (&marker)[2],
                        BlockBitmaps bitmaps) {
#if ZEVRANTO_X86
  return kHasAvx2 ? IndexAvx2(data, size, before, keys, marker, bitmaps)
                  : IndexSse2(data, size, before, keys, marker, bitmaps);
#else
  return IndexScalar(data, size, before, keys, marker, bitmaps);
#endif
}

// The key ends of a piece of a line, from the same kernel as the block index: the piece is
// scanned from a copy, its preceding byte first.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const char (&letters)[3]) {
  std::uint64_t keyEnds = 0, unused[2];
  const char noMarker[2] = {letters[0], letters[0]};
  IndexBlock(data, size < 64 ? size : 64, data[-1], letters, noMarker, {unused, &keyEnds, unused + 1});
  return keyEnds;
}

}  // namespace zevranto
