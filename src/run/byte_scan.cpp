/*
 * Searches and checks text in memory, many bytes at a time where the processor allows. On x86-64,
 * FindBytes and IsPlainBlock pick an AVX2 or an SSE2 body, both stamped from one macro, and these
 * hand short input or the tail to the scalar functions; on other targets the scalar functions do
 * the whole job. KeyEndMask has one SSE2 path and a byte loop for sizes below 16. The results are
 * the same on each path, so a change to a rule must be made in the scalar and the vector form
 * alike.
 */
#include "run/byte_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Left undefined on other targets, where the later #if reads the name as 0.
#define ZEVRANTO_X86 1
#endif

namespace zevranto {

constexpr char kCtrlZ = 0x1A;

static bool SameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Returns the first match at or after from, or nullptr. The needle needs at least one byte, since
// needle[0] is read and length - 1 would wrap at zero.
static const char* FindBytesScalar(const char* text, std::size_t size, const char* needle, std::size_t length,
                                   std::size_t from) {
  // Adding length to i, rather than subtracting it from size, keeps a needle longer than the text
  // from wrapping; the loop then doesn't run.
  for (std::size_t i = from; i + length <= size; ++i)
    if (text[i] == needle[0] && SameBytes(text + i + 1, needle + 1, length - 1)) return text + i;
  return nullptr;
}

// Starting at from is sound after a vector loop, because that loop has already compared the byte
// before from with the one at from.
static bool IsPlainScalar(const char* data, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i < size; ++i) {
    if (data[i] == kCtrlZ) return false;
    // A CR as the last byte counts as not plain, as its LF can't be seen; testing for the end
    // first also keeps data[size] from being read. An empty range is plain.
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

// The needle must have at least two bytes here, as length - 2 bytes are compared between its ends.
// Example with 16-byte vectors, size 40 and length 4: lastStart is 21, so blocks start at 0 and
// 16, then 32 is pulled back to 21 with skip 11. The low 11 mask bits, starts 21 to 31, are
// cleared, leaving 32 to 36, the last possible start. Taking the lowest mask bit first makes the
// result the earliest match.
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
// testz gives 1 when no bit of v is set, hence the negation. The target attribute lets this one
// function use AVX2 while the rest of the file keeps to the baseline.
__attribute__((target("avx2"))) static bool AnyAvx2(__m256i v) { return !_mm256_testz_si256(v, v); }

// The loop asks for one byte beyond its four vectors because next is loaded one byte further on:
// with SSE2 it needs 65 bytes, and a block of 64 goes wholly to IsPlainScalar. ANDNOT inverts its
// first operand, so it keeps the CRs whose next byte is not an LF.
ZEVRANTO_IS_PLAIN(IsPlainSse2, , __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_or_si128,
                  _mm_andnot_si128, _mm_setzero_si128, AnySse2)
ZEVRANTO_IS_PLAIN(IsPlainAvx2, __attribute__((target("avx2"))), __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256,
                  _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_andnot_si256, _mm256_setzero_si256, AnyAvx2)

static const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Before kHasAvx2 is initialised at startup it reads as false, so an early call takes the SSE2
// body, which every x86-64 processor can run.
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

// Sets bit i where data[i] is '=' and the byte before it is one of the three letters. The byte at
// data[-1] must be readable, since it decides bit 0, and size may be at most 64, one bit per byte.
// With letters a, b, c and the text "xa=b=", bits 2 and 4 are set, giving 20.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const char (&letters)[3]) {
  std::uint64_t mask = 0;
  std::size_t i = 0;
#if ZEVRANTO_X86
  if (size >= 16) {
    const __m128i equals = _mm_set1_epi8('='), a = _mm_set1_epi8(letters[0]), b = _mm_set1_epi8(letters[1]),
                  c = _mm_set1_epi8(letters[2]);
    // The last block overlaps the one before it rather than leaving a byte loop behind.
    for (std::size_t at = 0;; at += 16) {
      // For size 20 the blocks start at 0 and 4. Bytes 4 to 15 are tested twice, which is harmless
      // because the same bits are merged by OR. A size of exactly 16 is done after the first
      // block.
      if (at > size - 16) at = size - 16;
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
      __m128i letter =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(before, a), _mm_cmpeq_epi8(before, b)), _mm_cmpeq_epi8(before, c));
      auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, equals), letter)));
      // Bit 0 of bits stands for data[at], so the shift puts it at its place in the whole block;
      // at is at most 48 when size is at most 64. Widening first keeps the upper bits from being
      // lost.
      mask |= static_cast<std::uint64_t>(bits) << at;
      if (at == size - 16) return mask;
    }
  }
#endif
  for (; i < size; ++i) {
    // The index is made signed so that i = 0 gives -1, the byte before the block, instead of
    // wrapping.
    char before = data[static_cast<std::ptrdiff_t>(i) - 1];
    bool keyEnd = data[i] == '=' && (before == letters[0] || before == letters[1] || before == letters[2]);
    mask |= static_cast<std::uint64_t>(keyEnd) << i;
  }
  return mask;
}

}  // namespace zevranto
