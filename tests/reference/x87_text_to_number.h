// The conversion as it ran on the x87's long double, kept as the yardstick of the
// Extended type: the results of both must agree bit for bit. Only where long double is the
// x87 format.
#pragma once

#if defined(__x86_64__)

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "base/extended.h"

namespace zevranto::reference {

static_assert(std::numeric_limits<long double>::digits == 64, "the yardstick needs the x87 format");

constexpr int kExactPowers = 28;  // 10^27 is the largest power of ten a 64-bit significand holds

constexpr std::array<long double, kExactPowers> MakeExactPowers() {
  std::array<long double, kExactPowers> powers{};
  long double power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}
inline constexpr auto kPowersOfTen = MakeExactPowers();

// 10^exponent: exact up to 10^27, infinite beyond the format's range.
inline long double PowerOfTen(std::int64_t exponent) {
  if (exponent < kExactPowers) return kPowersOfTen[static_cast<std::size_t>(exponent)];
  if (exponent > 5000) return std::numeric_limits<long double>::infinity();
  long double result = 1;
  long double base = 10;
  for (std::int64_t e = exponent; e > 0; e >>= 1, base *= base)
    if (e & 1) result *= base;
  return result;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::optional<long double> TextToNumber(std::string_view text, std::string_view decimalChar) {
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

// The bits of an x87 long double as an Extended.
inline Extended ExtendedOf(long double value) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::memcpy(&significand, bytes, 8);
  auto top = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  return Extended::FromBits((top & 0x8000) != 0, static_cast<std::uint16_t>(top & 0x7FFF), significand);
}

inline long double LongDoubleOf(const Extended& value) {
  unsigned char bytes[sizeof(long double)] = {};
  std::uint64_t significand = value.Significand();
  std::memcpy(bytes, &significand, 8);
  auto top = static_cast<std::uint16_t>(value.BiasedExponent() | (value.Negative() ? 0x8000 : 0));
  bytes[8] = static_cast<unsigned char>(top);
  bytes[9] = static_cast<unsigned char>(top >> 8);
  long double result;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}

}  // namespace zevranto::reference

#endif
