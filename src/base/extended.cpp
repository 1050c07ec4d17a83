#include "base/extended.h"

namespace zevranto {

// GCC and Clang have it on every 64-bit target; -Wpedantic is told so.
__extension__ typedef unsigned __int128 u128;

namespace {

constexpr int kSignificandBits = 64;
// The exponent of the significand's lowest bit for biased exponent 1, which subnormals share.
constexpr int kMinimumLowBit = 1 - Extended::kBias - (kSignificandBits - 1);

int BitLength(u128 m) {
  auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  auto low = static_cast<std::uint64_t>(m);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// m >> shift, and whether any bit shifted out was set.
u128 ShiftRight(u128 m, int shift, bool& sticky) {
  if (shift <= 0) return m;
  if (shift >= 128) {
    sticky = sticky || m != 0;
    return 0;
  }
  sticky = sticky || (m & ((u128{1} << shift) - 1)) != 0;
  return m >> shift;
}

// The exponent of the lowest significand bit of a finite value.
int LowBit(const Extended& x) {
  return (x.BiasedExponent() == 0 ? 1 : x.BiasedExponent()) - Extended::kBias - (kSignificandBits - 1);
}

// m * 2^lowBit, with sticky standing for set bits below m, rounded to the format: to
// nearest, ties to even, subnormal below the normal range, infinite above it.
Extended Round(bool negative, u128 m, int lowBit, bool sticky) {
  if (m == 0 && !sticky) return Extended::FromBits(negative, 0, 0);
  // Two bits below the kept ones decide the rounding with the sticky bit.
  int length = BitLength(m);
  int shift = length - kSignificandBits;  // so that the kept bits are 64
  if (lowBit + shift < kMinimumLowBit) shift = kMinimumLowBit - lowBit;  // subnormal
  u128 kept = m;
  bool half = false;
  bool below = sticky;
  if (shift > 0) {
    kept = ShiftRight(m, shift - 1, below);
    half = (kept & 1) != 0;
    kept >>= 1;
  } else {
    kept = m << -shift;
  }
  if (half && (below || (kept & 1) != 0)) ++kept;
  int low = lowBit + shift;
  if (kept >> kSignificandBits) {  // the rounding carried into a 65th bit
    kept >>= 1;
    ++low;
  }
  auto significand = static_cast<std::uint64_t>(kept);
  if (significand == 0) return Extended::FromBits(negative, 0, 0);
  int biased = low - kMinimumLowBit + 1;
  if ((significand >> 63) == 0) biased = 0;  // subnormal
  if (biased >= Extended::kInfinityExponent)
    return Extended::FromBits(negative, Extended::kInfinityExponent, std::uint64_t{1} << 63);
  return Extended::FromBits(negative, static_cast<std::uint16_t>(biased), significand);
}

}  // namespace

Extended Extended::FromInteger(std::uint64_t value) { return Round(false, value, 0, false); }

Extended Multiply(const Extended& a, const Extended& b) {
  bool negative = a.Negative() != b.Negative();
  if (a.IsInfinite() || b.IsInfinite())
    return Extended::FromBits(negative, Extended::kInfinityExponent, std::uint64_t{1} << 63);
  u128 product = static_cast<u128>(a.Significand()) * b.Significand();
  return Round(negative, product, LowBit(a) + LowBit(b), false);
}

Extended Divide(const Extended& a, const Extended& b) {
  bool negative = a.Negative() != b.Negative();
  if (a.IsInfinite()) return Extended::FromBits(negative, Extended::kInfinityExponent, std::uint64_t{1} << 63);
  if (a.IsZero() || b.IsInfinite()) return Extended::FromBits(negative, 0, 0);
  if (b.IsZero()) return Extended::FromBits(negative, Extended::kInfinityExponent, std::uint64_t{1} << 63);
  // Both significands normalised, so that the quotient has 64 bits and more.
  std::uint64_t dividend = a.Significand(), divisor = b.Significand();
  int lowA = LowBit(a), lowB = LowBit(b);
  int shiftA = __builtin_clzll(dividend), shiftB = __builtin_clzll(divisor);
  dividend <<= shiftA;
  divisor <<= shiftB;
  lowA -= shiftA;
  lowB -= shiftB;
  u128 numerator = static_cast<u128>(dividend) << 64;
  u128 quotient = numerator / divisor, remainder = numerator % divisor;
  // Two more quotient bits for the rounding; what is left decides the sticky bit.
  quotient = (quotient << 2) | ((remainder << 2) / divisor);
  remainder = (remainder << 2) % divisor;
  return Round(negative, quotient, lowA - lowB - 66, remainder != 0);
}

Extended Add(const Extended& a, const Extended& b) {
  if (a.IsInfinite()) return a;
  if (b.IsInfinite()) return b;
  if (b.IsZero()) return a;
  if (a.IsZero()) return b;
  const Extended& larger = LowBit(a) >= LowBit(b) ? a : b;
  const Extended& smaller = LowBit(a) >= LowBit(b) ? b : a;
  // 62 spare bits below the larger operand; what the smaller one has below them is sticky.
  constexpr int kSpare = 62;
  int lowBit = LowBit(larger) - kSpare;
  bool sticky = false;
  u128 m = static_cast<u128>(larger.Significand()) << kSpare;
  int distance = LowBit(larger) - LowBit(smaller);
  u128 other = smaller.Significand();
  if (distance <= kSpare) m += other << (kSpare - distance);
  else m += ShiftRight(other, distance - kSpare, sticky);
  return Round(a.Negative(), m, lowBit, sticky);
}

std::optional<std::int64_t> Extended::RoundToInt64() const {
  if (IsInfinite()) return std::nullopt;
  int low = LowBit(*this);
  u128 magnitude = 0;
  if (low >= 0) {
    if (significand_ != 0 && low + BitLength(significand_) > 64) return std::nullopt;
    magnitude = static_cast<u128>(significand_) << low;
  } else if (low > -128) {
    int shift = -low;
    u128 m = significand_;
    u128 whole = m >> shift;
    u128 fraction = m & ((u128{1} << shift) - 1);
    u128 half = u128{1} << (shift - 1);
    if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    magnitude = whole;
  }
  constexpr u128 kTwoTo63 = u128{1} << 63;
  if (negative_ ? magnitude > kTwoTo63 : magnitude >= kTwoTo63) return std::nullopt;
  auto value = static_cast<std::uint64_t>(magnitude);
  return negative_ ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

}  // namespace zevranto
