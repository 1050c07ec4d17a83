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

static bool IsPlainScalar(const char* data, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i < size; ++i) {
    if (data[i] == kCtrlZ) return false;
    if (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')) return false;
  }
  return true;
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

// Every CR must precede an LF, and no Ctrl-Z may appear; four vectors are tested at a time.
#define ZEVRANTO_IS_PLAIN(NAME, TARGET, VEC, WIDTH, SET1, LOAD, CMPEQ, OR, ANDNOT, ZERO, ANY) \
  TARGET static bool NAME(const char* data, std::size_t size) {                               \
    const VEC cr = SET1('\r'), lf = SET1('\n'), ctrlZ = SET1(kCtrlZ);                         \
    std::size_t i = 0;                                                                        \
    for (; i + 4 * WIDTH + 1 <= size; i += 4 * WIDTH) {                                       \
      VEC bad = ZERO();                                                                       \
      for (std::size_t k = i; k < i + 4 * WIDTH; k += WIDTH) {                                \
        VEC block = LOAD(reinterpret_cast<const VEC*>(data + k));                             \
        VEC next = LOAD(reinterpret_cast<const VEC*>(data + k + 1));                          \
        bad = OR(bad, OR(ANDNOT(CMPEQ(next, lf), CMPEQ(block, cr)), CMPEQ(block, ctrlZ)));    \
      }                                                                                       \
      if (ANY(bad)) return false;                                                             \
    }                                                                                         \
    return IsPlainScalar(data, size, i);                                                      \
  }

static bool AnySse2(__m128i v) { return _mm_movemask_epi8(v) != 0; }
__attribute__((target("avx2"))) static bool AnyAvx2(__m256i v) { return !_mm256_testz_si256(v, v); }

ZEVRANTO_IS_PLAIN(IsPlainSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_or_si128,
                  _mm_andnot_si128, _mm_setzero_si128, AnySse2)
ZEVRANTO_IS_PLAIN(IsPlainAvx2, __attribute__((target("avx2"))), __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256,
                  _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_andnot_si256, _mm256_setzero_si256, AnyAvx2)

static const bool kHasAvx2 = __builtin_cpu_supports("avx2");

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return kHasAvx2 ? FindBytesAvx2(text, size, needle, length) : FindBytesSse2(text, size, needle, length);
}

bool IsPlainBlock(const char* data, std::size_t size) {
  return kHasAvx2 ? IsPlainAvx2(data, size) : IsPlainSse2(data, size);
}

#else

const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  return FindBytesScalar(text, size, needle, length, 0);
}

bool IsPlainBlock(const char* data, std::size_t size) { return IsPlainScalar(data, size, 0); }

#endif

// One 64-byte chunk whose preceding byte is chunk[-1], bit i for byte i.
struct ChunkBits {
  std::uint64_t LineEnds, KeyEnds, MarkerEnds;
};

static ChunkBits ChunkScalar(const char* chunk, const char (&keys)[3], char marker) {
  ChunkBits bits{0, 0, 0};
  for (std::size_t i = 0; i < 64; ++i) {
    char c = chunk[i], before = chunk[static_cast<std::ptrdiff_t>(i) - 1];
    bits.LineEnds |= static_cast<std::uint64_t>(c == '\n') << i;
    bool equals = c == '=';
    bits.KeyEnds |= static_cast<std::uint64_t>(equals && (before == keys[0] || before == keys[1] || before == keys[2]))
                    << i;
    bits.MarkerEnds |= static_cast<std::uint64_t>(equals && before == marker) << i;
  }
  return bits;
}

#if ZEVRANTO_X86

#define ZEVRANTO_CHUNK(NAME, TARGET, VEC, WIDTH, SET1, LOAD, CMPEQ, AND, OR, MOVEMASK)                               \
  TARGET static ChunkBits NAME(const char* chunk, const char(&keys)[3], char marker) {                               \
    const VEC lf = SET1('\n'), equals = SET1('='), a = SET1(keys[0]), b = SET1(keys[1]), c = SET1(keys[2]),          \
              m = SET1(marker);                                                                                      \
    ChunkBits bits{0, 0, 0};                                                                                         \
    for (std::size_t at = 0; at < 64; at += WIDTH) {                                                                 \
      VEC bytes = LOAD(reinterpret_cast<const VEC*>(chunk + at));                                                    \
      VEC before = LOAD(reinterpret_cast<const VEC*>(chunk + at - 1));                                               \
      VEC eq = CMPEQ(bytes, equals);                                                                                 \
      VEC key = AND(eq, OR(OR(CMPEQ(before, a), CMPEQ(before, b)), CMPEQ(before, c)));                               \
      bits.LineEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(MOVEMASK(CMPEQ(bytes, lf)))) << at;     \
      bits.KeyEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(MOVEMASK(key))) << at;                   \
      bits.MarkerEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(MOVEMASK(AND(eq, CMPEQ(before, m))))) \
                         << at;                                                                                      \
    }                                                                                                                \
    return bits;                                                                                                     \
  }

ZEVRANTO_CHUNK(ChunkSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128, _mm_or_si128,
               _mm_movemask_epi8)
ZEVRANTO_CHUNK(ChunkAvx2, __attribute__((target("avx2"))), __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256,
               _mm256_cmpeq_epi8, _mm256_and_si256, _mm256_or_si256, _mm256_movemask_epi8)

#endif

bool HasScanKernel(ScanKernel kernel) {
#if ZEVRANTO_X86
  return kernel != ScanKernel::Avx2 || kHasAvx2;
#else
  return kernel == ScanKernel::Scalar;
#endif
}

template <typename Chunk>
static void IndexChunks(Chunk chunkBits, const char* data, std::size_t size, char before, BlockBitmaps bitmaps) {
  std::size_t words = (size + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    const char* chunk = data + w * 64;
    // The first chunk has the byte before it given, the last may be short: both are
    // scanned from a copy, so that nothing outside the block is read.
    char copy[65];
    if (w == 0 || (w + 1) * 64 > size) {
      std::size_t length = size - w * 64 < 64 ? size - w * 64 : 64;
      copy[0] = w == 0 ? before : chunk[-1];
      std::memcpy(copy + 1, chunk, length);
      std::memset(copy + 1 + length, 0, 64 - length);
      chunk = copy + 1;
    }
    ChunkBits bits = chunkBits(chunk);
    bitmaps.LineEnds[w] = bits.LineEnds;
    bitmaps.KeyEnds[w] = bits.KeyEnds;
    bitmaps.MarkerEnds[w] = bits.MarkerEnds;
  }
}

void IndexBlockWith(ScanKernel kernel, const char* data, std::size_t size, char before, const char (&keys)[3],
                    char marker, BlockBitmaps bitmaps) {
#if ZEVRANTO_X86
  if (kernel == ScanKernel::Avx2)
    return IndexChunks([&](const char* chunk) { return ChunkAvx2(chunk, keys, marker); }, data, size, before, bitmaps);
  if (kernel == ScanKernel::Sse2)
    return IndexChunks([&](const char* chunk) { return ChunkSse2(chunk, keys, marker); }, data, size, before, bitmaps);
#endif
  (void)kernel;
  IndexChunks([&](const char* chunk) { return ChunkScalar(chunk, keys, marker); }, data, size, before, bitmaps);
}

void IndexBlock(const char* data, std::size_t size, char before, const char (&keys)[3], char marker,
                BlockBitmaps bitmaps) {
#if ZEVRANTO_X86
  IndexBlockWith(kHasAvx2 ? ScanKernel::Avx2 : ScanKernel::Sse2, data, size, before, keys, marker, bitmaps);
#else
  IndexBlockWith(ScanKernel::Scalar, data, size, before, keys, marker, bitmaps);
#endif
}

// The key ends of a piece of a line, from the same kernel as the block index: the piece is
// scanned from a copy, its preceding byte first.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const char (&letters)[3]) {
  std::uint64_t keyEnds = 0, unused[2];
  IndexBlock(data, size < 64 ? size : 64, data[-1], letters, letters[0], {unused, &keyEnds, unused + 1});
  return keyEnds;
}

}  // namespace zevranto
