#include "stats/text_to_number.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "run/number_format.h"  // the check that long double has a 64-bit significand

namespace zevranto {

constexpr int kExactPowers = 28;  // 10^27 is the largest power of ten a 64-bit significand holds

static constexpr std::array<long double, kExactPowers> MakeExactPowers() {
  std::array<long double, kExactPowers> powers{};
  long double power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}
static constexpr auto kPowersOfTen = MakeExactPowers();

// 10^exponent: exact up to 10^27, infinite beyond the format's range.
static long double PowerOfTen(std::int64_t exponent) {
  if (exponent < kExactPowers) return kPowersOfTen[static_cast<std::size_t>(exponent)];
  if (exponent > 5000) return std::numeric_limits<long double>::infinity();
  long double result = 1;
  long double base = 10;
  for (std::int64_t e = exponent; e > 0; e >>= 1, base *= base)
    if (e & 1) result *= base;
  return result;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<long double> TextToNumber(std::string_view text, std::string_view decimalChar) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };

  while (at(i) == ' ') ++i;
  bool negative = at(i) == '-';
  if (at(i) == '+' || at(i) == '-') ++i;

  long double digits = 0;  // each step rounds to nearest in the 64-bit significand
  bool anyMantissa = false;
  for (; IsDigit(at(i)); ++i, anyMantissa = true) digits = digits * 10 + (at(i) - '0');
  std::int64_t fractionDigits = 0;
  if (!decimalChar.empty() && text.substr(i, decimalChar.size()) == decimalChar) {
    i += decimalChar.size();
    anyMantissa = true;
    for (; IsDigit(at(i)); ++i, ++fractionDigits) digits = digits * 10 + (at(i) - '0');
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
  if (i != text.size() || std::isinf(digits)) return std::nullopt;

  long double value = digits;
  std::int64_t scale = exponent - fractionDigits;
  if (digits != 0 && scale > 0) {
    value = digits * PowerOfTen(scale);
    if (std::isinf(value)) return std::nullopt;
  } else if (digits != 0 && scale < 0) {
    // Too small a value just fades to zero; divide in steps that stay in range.
    constexpr std::int64_t kStep = 4000;
    for (scale = -scale; scale > kStep; scale -= kStep) value /= PowerOfTen(kStep);
    value /= PowerOfTen(scale);
  }
  return negative ? -value : value;
}

}  // namespace zevranto
