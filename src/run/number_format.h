// Numbers to text by digit pattern ("###,##0" and the like), with the national separators.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "run/platform.h"

namespace zevranto {

static_assert(std::numeric_limits<long double>::digits == 64,
              "zevranto needs long double to be the 80-bit extended format (64-bit significand)");

// Each separator is one character, which may take several bytes in a UTF-8 locale.
struct NationalSeparators {
  std::string ThousandsChar = ",";
  std::string DecimalChar = ".";
};

// The locale's separators where it has them, the defaults elsewhere.
NationalSeparators NationalSeparatorsFrom(const LocaleSeparators& locale);

// The value rounded to a whole number, halves away from zero, written with the pattern's
// minimum digits ("0" placeholders) and, when the pattern has ",", grouped by three.
// From 10^18 on the general form is written instead: 15 significant digits and an
// exponent, such as 1.23456789012346E18.
std::string FormatByPattern(long double value, std::string_view pattern, const NationalSeparators& separators);

}  // namespace zevranto
