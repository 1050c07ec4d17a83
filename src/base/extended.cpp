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

// A normal result of sign, 64 bits of significand and the exponent of its lowest bit, or
// none near the ends of the range (the general rounding takes those: at the lowest
// exponent the rounding may have carried out of the subnormals).
static bool NormalResult(bool negative, std::uint64_t kept, int lowBit, Extended& result) {
  int biased = lowBit - kMinimumLowBit + 1;
  if (biased <= 1 || biased >= Extended::kInfinityExponent) return false;
  result = Extended::FromBits(negative, static_cast<std::uint16_t>(biased), kept);
  return true;
}

// m of 65 to 128 bits * 2^lowBit rounded to 64 bits, ties to even, sticky standing for
// set bits below m.
static void RoundNormal(u128 m, bool sticky, int& lowBit, std::uint64_t& kept) {
  int shift = BitLength(m) - kSignificandBits;
  u128 half = u128{1} << (shift - 1);
  u128 rest = m & ((half << 1) - 1);
  kept = static_cast<std::uint64_t>(m >> shift);
  lowBit += shift;
  bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  if (up && ++kept == 0) {
    kept = std::uint64_t{1} << 63;
    ++lowBit;
  }
}

Extended Multiply(const Extended& a, const Extended& b) {
  bool negative = a.Negative() != b.Negative();
  if (a.IsInfinite() || b.IsInfinite())
    return Extended::FromBits(negative, Extended::kInfinityExponent, std::uint64_t{1} << 63);
  u128 product = static_cast<u128>(a.Significand()) * b.Significand();
  int lowBit = LowBit(a) + LowBit(b);
  // Two normal operands give a product of 127 or 128 bits.
  if ((a.Significand() >> 63) & (b.Significand() >> 63)) {
    std::uint64_t kept = 0;
    int low = lowBit;
    RoundNormal(product, false, low, kept);
    Extended result;
    if (NormalResult(negative, kept, low, result)) return result;
  }
  return Round(negative, product, lowBit, false);
}

// high:low / divisor for high < divisor: the quotient, and the remainder in remainder.
static std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                std::uint64_t& remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  __asm__("divq %[divisor]" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), [divisor] "rm"(divisor));
  return quotient;
#else
  u128 numerator = (static_cast<u128>(high) << 64) | low;
  remainder = static_cast<std::uint64_t>(numerator % divisor);
  return static_cast<std::uint64_t>(numerator / divisor);
#endif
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
  // dividend * 2^64 / divisor, a quotient of 64 or 65 bits, in steps that fit a 128/64 division.
  std::uint64_t top = dividend >= divisor ? 1 : 0;
  std::uint64_t remainder = 0;
  std::uint64_t quotient = DivideWide(dividend - top * divisor, 0, divisor, remainder);
  // Two more quotient bits for the rounding, by comparison; what is left decides the sticky bit.
  u128 left = static_cast<u128>(remainder) << 2;
  std::uint64_t more =
      (left >= divisor) + (left >= static_cast<u128>(divisor) * 2) + (left >= static_cast<u128>(divisor) * 3);
  remainder = static_cast<std::uint64_t>(left - static_cast<u128>(divisor) * more);
  u128 all = (((static_cast<u128>(top) << 64) | quotient) << 2) | more;
  std::uint64_t kept = 0;
  int low = lowA - lowB - 66;
  RoundNormal(all, remainder != 0, low, kept);
  Extended result;
  if (NormalResult(negative, kept, low, result)) return result;
  return Round(negative, all, lowA - lowB - 66, remainder != 0);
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

// m (of 64 to 128 bits) * 2^lowBit rounded to 64 bits, ties to even, for a normal result.
static void RoundWide(u128 m, int& lowBit, std::uint64_t& kept) {
  int shift = BitLength(m) - kSignificandBits;
  if (shift == 0) {
    kept = static_cast<std::uint64_t>(m);
    return;
  }
  u128 half = u128{1} << (shift - 1);
  u128 rest = m & ((half << 1) - 1);
  kept = static_cast<std::uint64_t>(m >> shift);
  lowBit += shift;
  // Up when above half, or at half with an odd last bit.
  if (rest + (kept & 1) > half && ++kept == 0) {  // carried into a 65th bit
    kept = std::uint64_t{1} << 63;
    ++lowBit;
  }
}

Extended GatherDigit(const Extended& x, unsigned digit) {
  int low = LowBit(x);
  // Elsewhere (zero, subnormal, near the top of the range, infinite) the general operations.
  if (x.Negative() || x.BiasedExponent() == 0 || x.BiasedExponent() > Extended::kInfinityExponent - 6 || low < -56)
    return Add(Multiply(x, Extended::FromInteger(10)), Extended::FromInteger(digit));
  std::uint64_t kept = 0;
  int lowBit = low;
  RoundWide(static_cast<u128>(x.Significand()) * 10, lowBit, kept);  // x * 10: 67 or 68 bits
  // The digit matters only where it reaches half the last place of the product.
  if (digit != 0 && lowBit <= 4) {
    u128 sum = lowBit >= 0 ? (static_cast<u128>(kept) << lowBit) + digit : kept + (static_cast<u128>(digit) << -lowBit);
    lowBit = lowBit >= 0 ? 0 : lowBit;
    RoundWide(sum, lowBit, kept);
  }
  return Extended::FromBits(false, static_cast<std::uint16_t>(lowBit - kMinimumLowBit + 1), kept);
}

// The steps from where the product's last place is 32 or more: a digit, below half of it,
// leaves the product as it is, and each step is x * 10 rounded. Branch-free, as the
// rounding of random digits cannot be predicted.
template <bool kCheckRange>
static bool MultiplyByTens(std::uint64_t& kept, int& lowBit, std::size_t count) {
  constexpr int kTopLowBit = Extended::kInfinityExponent - 1 + kMinimumLowBit - 1;  // of the largest finite value
  for (std::size_t i = 0; i < count; ++i) {
    // kept * 10 has 68 bits from kept = ceil(2^67 / 10) on, 67 below: known before the
    // product, so that the cut waits only for the multiplication.
    unsigned shift = 3 + (kept >= 0xCCCCCCCCCCCCCCCDu ? 1 : 0);
    u128 m = static_cast<u128>(kept) * 10;
    auto high = static_cast<std::uint64_t>(m >> 64), low = static_cast<std::uint64_t>(m);
    std::uint64_t rest = low & ((std::uint64_t{1} << shift) - 1);
    kept = (low >> shift) | (high << (64 - shift));
    lowBit += static_cast<int>(shift);
    kept += (rest + (kept & 1)) > (std::uint64_t{1} << (shift - 1)) ? 1 : 0;
    if (kept == 0) {  // carried into a 65th bit
      kept = std::uint64_t{1} << 63;
      ++lowBit;
    }
    if (kCheckRange && lowBit > kTopLowBit) return false;  // and infinite it stays
  }
  return true;
}

Extended GatherDigits(const Extended& x, const char* digits, std::size_t count) {
  Extended value = x;
  std::size_t i = 0;
  for (; i < count && (value.Negative() || LowBit(value) < 2 || value.BiasedExponent() == 0); ++i)
    value = GatherDigit(value, static_cast<unsigned>(digits[i] - '0'));
  if (i == count || value.IsInfinite()) return value;
  std::uint64_t kept = value.Significand();
  int lowBit = LowBit(value);
  std::size_t left = count - i;
  // Each step raises the last place by at most 4 bits: most runs cannot reach the top.
  constexpr int kTopLowBit = Extended::kInfinityExponent - 1 + kMinimumLowBit - 1;
  bool finite = static_cast<std::int64_t>(lowBit) + 5 * static_cast<std::int64_t>(left) <= kTopLowBit
                    ? MultiplyByTens<false>(kept, lowBit, left)
                    : MultiplyByTens<true>(kept, lowBit, left);
  if (!finite) return Extended::Infinity();
  return Extended::FromBits(false, static_cast<std::uint16_t>(lowBit - kMinimumLowBit + 1), kept);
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
