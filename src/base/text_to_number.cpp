#include "base/text_to_number.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/eight_digits.h"

namespace zevranto {

constexpr int kExactPowers = 28;  // 10^27 is the largest power of ten a 64-bit significand holds

// 10^k as 5^k (exact in 64 bits up to k = 27) times 2^k.
static std::array<Extended, kExactPowers> MakeExactPowers() {
  std::array<Extended, kExactPowers> powers{};
  std::uint64_t five = 1;
  for (std::size_t k = 0; k < powers.size(); ++k, five *= 5) {
    Extended p = Extended::FromInteger(five);
    powers[k] = Extended::FromBits(false, static_cast<std::uint16_t>(p.BiasedExponent() + k), p.Significand());
  }
  return powers;
}
static const std::array<Extended, kExactPowers> kPowersOfTen = MakeExactPowers();

// 10^(2^k) as repeated squaring makes it, each square rounded: the bases of PowerOfTen.
constexpr int kSquares = 13;  // 2^12 is the highest bit of an exponent up to 5000
static std::array<Extended, kSquares> MakeSquares() {
  std::array<Extended, kSquares> squares{};
  squares[0] = Extended::FromInteger(10);
  for (std::size_t k = 1; k < squares.size(); ++k) squares[k] = Multiply(squares[k - 1], squares[k - 1]);
  return squares;
}
static const std::array<Extended, kSquares> kSquaresOfTen = MakeSquares();

// 10^exponent: exact up to 10^27, from there by repeated squaring, each product rounded;
// infinite beyond 5000.
static Extended SquaredPowerOfTen(std::int64_t exponent) {
  if (exponent < kExactPowers) return kPowersOfTen[static_cast<std::size_t>(exponent)];
  if (exponent > 5000) return Extended::Infinity();
  Extended result = Extended::FromInteger(1);
  for (std::size_t k = 0; exponent > 0; exponent >>= 1, ++k)
    if (exponent & 1) result = Multiply(result, kSquaresOfTen[k]);
  return result;
}

// The powers that fractions and exponents of counters need, made once.
constexpr int kTabledPowers = 128;
static std::array<Extended, kTabledPowers> MakeTabledPowers() {
  std::array<Extended, kTabledPowers> powers{};
  for (std::size_t k = 0; k < powers.size(); ++k) powers[k] = SquaredPowerOfTen(static_cast<std::int64_t>(k));
  return powers;
}
static const std::array<Extended, kTabledPowers> kTabledPowersOfTen = MakeTabledPowers();

static Extended PowerOfTen(std::int64_t exponent) {
  return exponent < kTabledPowers ? kTabledPowersOfTen[static_cast<std::size_t>(exponent)]
                                  : SquaredPowerOfTen(exponent);
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the eight bytes at text when all are digits.
static bool EightDigits(const char* text, std::uint64_t& value) {
  std::uint64_t word = WordAt(text);
  if (NonDigitBytes(word) != 0) return false;
  value = EightDigitsValue(word);
  return true;
}

// The digits as the x87 gathers them, digits * 10 + d with two roundings a digit: in a
// 64-bit integer while every step is exact, in the Extended type from there.
class DigitGatherer {
 public:
  // The run of decimal digits from at on; returns where it ends.
  const char* Add(const char* at, const char* end) {
    if (exact_) {
      // Up to 19 digits in all always fit; from there each one is looked at.
      std::ptrdiff_t room = std::min<std::ptrdiff_t>(end - at, kSureDigits - count_);
      const char* start = at;
      const char* sure = at + room;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Eight digits at once from one word, while eight more fit.
      for (std::uint64_t eight = 0; sure - at >= 8 && EightDigits(at, eight); at += 8)
        small_ = small_ * 100000000 + eight;
#endif
      for (; at < sure && IsDigit(*at); ++at) small_ = small_ * 10 + (*at - '0');
      count_ += at - start;
      for (; at < end && IsDigit(*at) && small_ <= kExactLimit; ++at) small_ = small_ * 10 + (*at - '0');
      if (at == end || !IsDigit(*at)) return at;
      exact_ = false;
      value_ = Extended::FromInteger(small_);
    }
    const char* begin = at;
    while (at < end && IsDigit(*at)) ++at;
    value_ = GatherDigits(value_, begin, static_cast<std::size_t>(at - begin));
    return at;
  }
  // Field by field: a copy of the whole would read back at once what was stored in parts.
  Extended Value() const {
    return exact_ ? Extended::FromInteger(small_)
                  : Extended::FromBits(value_.Negative(), value_.BiasedExponent(), value_.Significand());
  }

 private:
  static constexpr std::uint64_t kExactLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
  static constexpr std::ptrdiff_t kSureDigits = 19;  // 10^19 < 2^64
  std::uint64_t small_ = 0;  // small * 10 + 9 still fits while small is at most kExactLimit
  std::ptrdiff_t count_ = 0;  // digits in small, leading zeros too
  bool exact_ = true;
  Extended value_;
};

std::optional<Extended> TextToNumber(std::string_view text, std::string_view decimalChar) {
  const char* at = text.data();
  const char* end = at + text.size();
  auto is = [&](char c) { return at < end && *at == c; };

  while (is(' ')) ++at;
  bool negative = is('-');
  if (is('+') || is('-')) ++at;

  DigitGatherer gatherer;
  const char* mantissa = at;
  at = gatherer.Add(at, end);
  bool anyMantissa = at != mantissa;
  std::int64_t fractionDigits = 0;
  if (!decimalChar.empty() && is(decimalChar[0]) &&
      (decimalChar.size() == 1 || (static_cast<std::size_t>(end - at) >= decimalChar.size() &&
                                   std::memcmp(at + 1, decimalChar.data() + 1, decimalChar.size() - 1) == 0))) {
    at += decimalChar.size();
    anyMantissa = true;
    const char* fraction = at;
    at = gatherer.Add(at, end);
    fractionDigits = at - fraction;
  }
  if (!anyMantissa) return std::nullopt;

  std::int64_t exponent = 0;
  if (is('E') || is('e')) {
    ++at;
    bool negativeExponent = is('-');
    if (is('+') || is('-')) ++at;
    for (; at < end && IsDigit(*at) && exponent < 500; ++at) exponent = exponent * 10 + (*at - '0');
    if (negativeExponent) exponent = -exponent;
  }
  while (is(' ')) ++at;
  Extended digits = gatherer.Value();
  // A zero byte ends the text: the reading stops at it as at the end (no decimal
  // character holds one), and what follows it is not looked at.
  if ((at != end && *at != '\0') || digits.IsInfinite()) return std::nullopt;

  std::int64_t scale = exponent - fractionDigits;
  if (digits.IsZero() || scale == 0) return negative ? -digits : digits;
  if (scale > 0) {
    Extended value = Multiply(digits, PowerOfTen(scale));
    if (value.IsInfinite()) return std::nullopt;
    return negative ? -value : value;
  }
  // Too small a value just fades to zero; divide in steps that stay in range.
  constexpr std::int64_t kStep = 4000;
  scale = -scale;
  Extended value = Divide(digits, PowerOfTen(scale > kStep ? kStep : scale));
  for (scale -= kStep; scale > 0; scale -= kStep) value = Divide(value, PowerOfTen(scale > kStep ? kStep : scale));
  return negative ? -value : value;
}

}  // namespace zevranto
