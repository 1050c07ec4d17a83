// The 80-bit extended real (sign, 15-bit exponent, 64-bit significand with its integer bit)
// in integer arithmetic of our own, so that every processor computes the dialer's figures
// bit for bit as an x87 does: each operation rounds to nearest, ties to even, with gradual
// underflow to subnormals and overflow to infinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zevranto {

class Extended {
 public:
  static constexpr int kBias = 16383;
  static constexpr std::uint16_t kInfinityExponent = 0x7FFF;

  constexpr Extended() = default;
  // The bits of the format: the sign, the biased exponent, the significand.
  static constexpr Extended FromBits(bool negative, std::uint16_t biasedExponent, std::uint64_t significand) {
    Extended x;
    x.negative_ = negative;
    x.exponent_ = biasedExponent;
    x.significand_ = significand;
    return x;
  }
  // Exact: normalised, 2^63 to 2^64 - 1 times a power of two.
  static constexpr Extended FromInteger(std::uint64_t value) {
    if (value == 0) return {};
    int shift = __builtin_clzll(value);
    return FromBits(false, static_cast<std::uint16_t>(kBias + 63 - shift), value << shift);
  }
  static constexpr Extended Infinity() { return FromBits(false, kInfinityExponent, std::uint64_t{1} << 63); }

  bool Negative() const { return negative_; }
  std::uint16_t BiasedExponent() const { return exponent_; }
  std::uint64_t Significand() const { return significand_; }
  bool IsZero() const { return significand_ == 0 && exponent_ != kInfinityExponent; }
  bool IsInfinite() const { return exponent_ == kInfinityExponent; }
  bool operator==(const Extended& other) const = default;

  Extended operator-() const { return FromBits(!negative_, exponent_, significand_); }

  // Each rounded once to the format. Add takes operands of the same sign.
  friend Extended Multiply(const Extended& a, const Extended& b);
  friend Extended Divide(const Extended& a, const Extended& b);
  friend Extended Add(const Extended& a, const Extended& b);

  // Add(Multiply(x, 10), digit) with both roundings, as a decimal digit is gathered; fast
  // for a positive x of 2^63 or more.
  friend Extended GatherDigit(const Extended& x, unsigned digit);
  // GatherDigit for each of the decimal digits in turn.
  friend Extended GatherDigits(const Extended& x, const char* digits, std::size_t count);

  // Rounded to a whole number, ties to even, when that lies in the signed 64-bit range.
  std::optional<std::int64_t> RoundToInt64() const;

 private:
  bool negative_ = false;
  std::uint16_t exponent_ = 0;  // 0: zero or subnormal
  std::uint64_t significand_ = 0;
};

}  // namespace zevranto
