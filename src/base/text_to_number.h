// Decimal text to an 80-bit extended real, with the national decimal character and no
// library conversion, so that nothing depends on the process locale or the processor.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/extended.h"

namespace zevranto {

// Blanks, an optional sign, digits with at most one decimalChar between them, an
// optional exponent (E or e, sign, digits; cut at 500), blanks. A zero byte ends the text.
// No value when the text is not such a number or its value exceeds the format's range.
// The digits are gathered and scaled step by step as an x87 would, each step rounded.
std::optional<Extended> TextToNumber(std::string_view text, std::string_view decimalChar);

// The value of a text of ASCII digits alone (no sign, no blank), when it is one and T holds it.
template <typename T>
std::optional<T> DigitsValue(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;  // from_chars takes a minus sign
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace zevranto
