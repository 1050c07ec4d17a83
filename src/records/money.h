// Money: ten-thousandths of the currency unit in a signed 64-bit integer, as a call's cost,
// a row's and the tariff's prices are kept; products and unchecked sums of it in 128 bits
// until the value is reckoned and narrowed to that range.
#pragma once

#include <cstdint>

#include "base/failure.h"

namespace zevranto {

using Money = std::int64_t;  // ten-thousandths
constexpr Money kMoneyUnit = 10000;
// Products and sums of money before they are checked against the range of Money.
__extension__ typedef __int128 WideMoney;

// The value in 64 bits (money, or a figure reckoned with it); EInvalidOp beyond the range.
inline Money Narrowed(WideMoney value) {
  if (value > INT64_MAX || value < INT64_MIN) RaiseInvalidOp();
  return static_cast<Money>(value);
}

// n / d rounded half away from zero; d > 0.
inline WideMoney RoundedQuotient(WideMoney n, WideMoney d) {
  WideMoney q = n / d, r = n % d;
  if (2 * (r < 0 ? -r : r) >= d) q += n < 0 ? -1 : 1;
  return q;
}

// value rounded half away from zero to whole hundredths of the currency, in cents.
inline std::int64_t Cents(Money value) { return static_cast<std::int64_t>(RoundedQuotient(value, kMoneyUnit / 100)); }

}  // namespace zevranto
