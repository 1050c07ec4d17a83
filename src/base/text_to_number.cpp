#include "base/text_to_number.h"

#include <array>
#include <cstdint>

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

// 10^exponent: exact up to 10^27, from there by repeated squaring, each product rounded;
// infinite beyond 5000.
static Extended PowerOfTen(std::int64_t exponent) {
  if (exponent < kExactPowers) return kPowersOfTen[static_cast<std::size_t>(exponent)];
  if (exponent > 5000) return Extended::Infinity();
  Extended result = Extended::FromInteger(1);
  Extended base = Extended::FromInteger(10);
  for (std::int64_t e = exponent; e > 0; e >>= 1, base = Multiply(base, base))
    if (e & 1) result = Multiply(result, base);
  return result;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Extended> TextToNumber(std::string_view text, std::string_view decimalChar) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  static const Extended kTen = Extended::FromInteger(10);
  // Each digit as digits * 10 + d: two roundings, as on the x87.
  auto gather = [&](Extended digits, char c) {
    return Add(Multiply(digits, kTen), Extended::FromInteger(static_cast<std::uint64_t>(c - '0')));
  };

  while (at(i) == ' ') ++i;
  bool negative = at(i) == '-';
  if (at(i) == '+' || at(i) == '-') ++i;

  Extended digits;
  bool anyMantissa = false;
  for (; IsDigit(at(i)); ++i, anyMantissa = true) digits = gather(digits, at(i));
  std::int64_t fractionDigits = 0;
  if (!decimalChar.empty() && text.substr(i, decimalChar.size()) == decimalChar) {
    i += decimalChar.size();
    anyMantissa = true;
    for (; IsDigit(at(i)); ++i, ++fractionDigits) digits = gather(digits, at(i));
  }
  if (!anyMantissa) return std::nullopt;

  std::int64_t exponent = 0;
  if (at(i) == 'E' || at(i) == 'e') {
    ++i;
    bool negativeExponent = at(i) == '-';
    if (at(i) == '+' || at(i) == '-') ++i;
    while (IsDigit(at(i)) && exponent < 500) exponent = exponent * 10 + (at(i++) - '0');
    if (negativeExponent) exponent = -exponent;
  }
  while (at(i) == ' ') ++i;
  if (i != text.size() || digits.IsInfinite()) return std::nullopt;

  Extended value = digits;
  std::int64_t scale = exponent - fractionDigits;
  if (!digits.IsZero() && scale > 0) {
    value = Multiply(digits, PowerOfTen(scale));
    if (value.IsInfinite()) return std::nullopt;
  } else if (!digits.IsZero() && scale < 0) {
    // Too small a value just fades to zero; divide in steps that stay in range.
    constexpr std::int64_t kStep = 4000;
    for (scale = -scale; scale > kStep; scale -= kStep) value = Divide(value, PowerOfTen(kStep));
    value = Divide(value, PowerOfTen(scale));
  }
  return negative ? -value : value;
}

}  // namespace zevranto
