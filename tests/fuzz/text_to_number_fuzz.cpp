// TextToNumber on random texts: what it accepts must fit the number grammar, every short
// integer text must be accepted, integers within 64 bits must come out exact, and every
// result must be the x87's, bit for bit.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "../reference/x87_text_to_number.h"
#include "base/text_to_number.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// blanks [sign] digits [decimal digits] [(E|e) [sign] digits] blanks, with at least one
// digit or the decimal character in the mantissa; the text ends at a zero byte.
bool FitsGrammar(std::string_view text, std::string_view decimal, bool& hasExponent, std::size_t& digits) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  hasExponent = false;
  digits = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool mantissa = false;
  for (; i < text.size() && Digit(text[i]); ++i, ++digits) mantissa = true;
  if (text.substr(i, decimal.size()) == decimal) {
    i += decimal.size();
    mantissa = true;
    for (; i < text.size() && Digit(text[i]); ++i) ++digits;
  }
  if (!mantissa) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    hasExponent = true;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && Digit(text[i])) ++i;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view kDecimals[] = {".", ",", "\u202F"};
  std::string_view decimal = kDecimals[data[0] % 3];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::optional<zevranto::Extended> value = zevranto::TextToNumber(text, decimal);
  std::optional<long double> x87 = zevranto::reference::TextToNumber(text, decimal);
  if (value.has_value() != x87.has_value() || (value && !(*value == zevranto::reference::ExtendedOf(*x87)))) abort();
  bool hasExponent = false;
  std::size_t digits = 0;
  bool fits = FitsGrammar(text, decimal, hasExponent, digits);
  if (value && !fits) abort();
  if (fits && !hasExponent && digits <= 18 && !value) abort();

  // A plain integer: blanks, a sign, up to 18 digits, blanks.
  std::string compact;
  for (char c : text.substr(0, text.find('\0')))
    if (c != ' ') compact += c;
  bool integer = !compact.empty() && compact.size() <= 19 &&
                 compact.find_first_not_of("0123456789", compact[0] == '-' || compact[0] == '+') == std::string::npos &&
                 compact.find_first_of("0123456789") != std::string::npos && fits && digits <= 18;
  if (integer && value->RoundToInt64() != std::stoll(compact)) abort();
  return 0;
}
