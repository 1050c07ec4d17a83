// The 80-bit extended real (sign, 15-bit exponent, 64-bit significand with its integer bit)
// in integer arithmetic of our own, so that every processor computes the dialer's figures
// bit for bit as an x87 does: each operation rounds to nearest, ties to even, with gradual
// underflow to subnormals and overflow to infinity.
#pragma once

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
  static Extended FromInteger(std::uint64_t value);  // exact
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

  // Rounded to a whole number, ties to even, when that lies in the signed 64-bit range.
  std::optional<std::int64_t> RoundToInt64() const;

 private:
  bool negative_ = false;
  std::uint16_t exponent_ = 0;  // 0: zero or subnormal
  std::uint64_t significand_ = 0;
};

}  // namespace zevranto
