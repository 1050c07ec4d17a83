/*
 * Writes a number as text, taking from the pattern just the count of minimum digits and whether to
 * group by three. FormatByPattern deals with NaN and infinity, rounds, and builds the text itself
 * below 10^18. From there on GeneralForm takes the unrounded value and rounds it to 15 digits.
 */
#include "run/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zevranto {

NationalSeparators NationalSeparatorsFrom(const LocaleSeparators& locale) {
  NationalSeparators separators;
  if (!locale.Thousands.empty()) separators.ThousandsChar = locale.Thousands;
  if (!locale.Decimal.empty()) separators.DecimalChar = locale.Decimal;
  return separators;
}

// 15 significant digits of the exact value, halves away from zero, and a power of ten.
static std::string GeneralForm(long double value, const NationalSeparators& separators) {
  char exact[5120];  // every finite long double fits with its fraction at 4 places
  // From 10^18 on a long double's steps are 1/16 or larger, so four places lose nothing. The scan
  // below looks for '.', which holds as long as the process locale is left at "C".
  std::snprintf(exact, sizeof exact, "%.4Lf", fabsl(value));
  std::string digits;
  int exponent = -1;
  bool inFraction = false;
  for (const char* p = exact; *p; ++p) {
    if (*p == '.') {
      inFraction = true;
      continue;
    }
    digits += *p;
    if (!inFraction) ++exponent;
  }
  std::size_t firstSignificant = digits.find_first_not_of('0');
  digits.erase(0, firstSignificant);
  exponent -= static_cast<int>(firstSignificant);
  bool roundUp = digits.size() > 15 && digits[15] >= '5';
  digits.resize(15, '0');
  if (roundUp) {
    // Carries through nines. For 999999999999999999.5, which FormatByPattern sends here as it
    // rounds to 10^18, the 15 nines become zeros, a 1 goes in front and the exponent rises from 17
    // to 18: 1E18.
    int i = 14;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string text = value < 0 ? "-" : "";
  text += digits[0];
  if (digits.size() > 1) {
    text += separators.DecimalChar;
    text.append(digits, 1);
  }
  text += 'E';
  text += std::to_string(exponent);
  return text;
}

std::string FormatByPattern(long double value, std::string_view pattern, const NationalSeparators& separators) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

  long double rounded = roundl(value);  // exact, halves away from zero
  long double magnitude = fabsl(rounded);
  if (magnitude >= 1e18L) return GeneralForm(value, separators);

  std::size_t minimumDigits = 0;
  std::size_t firstZero = pattern.find('0');
  // Placeholders from the first 0 on are counted: "#,##0" asks for 1 digit, "0,000" for 4.
  if (firstZero != std::string_view::npos)
    for (char c : pattern.substr(firstZero)) minimumDigits += c == '#' || c == '0';
  bool grouped = pattern.find(',') != std::string_view::npos;

  char digits[24];
  int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
  std::string_view significant =
      magnitude == 0 ? std::string_view() : std::string_view(digits, static_cast<std::size_t>(length));
  std::size_t total = significant.size() > minimumDigits ? significant.size() : minimumDigits;

  std::string text;
  // -0.4 rounds to a negative zero, which gets no minus.
  if (magnitude != 0 && rounded < 0) text += '-';
  for (std::size_t i = 0; i < total; ++i) {
    std::size_t fill = total - significant.size();
    text += i < fill ? '0' : significant[i - fill];
    std::size_t right = total - 1 - i;
    // Here right counts the digits still to come: 1234567 gets separators after the 1 and the 4.
    if (grouped && right > 0 && right % 3 == 0) text += separators.ThousandsChar;
  }
  return text;
}

}  // namespace zevranto
