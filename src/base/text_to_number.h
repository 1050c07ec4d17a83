// Decimal text to an 80-bit extended real, with the national decimal character and no
// library conversion, so that nothing depends on the process locale or the processor.
#pragma once

#include <optional>
#include <string_view>

#include "base/extended.h"

namespace zevranto {

// Blanks, an optional sign, digits with at most one decimalChar between them, an
// optional exponent (E or e, sign, digits; cut at 500), blanks. A zero byte ends the text.
// No value when the text is not such a number or its value exceeds the format's range.
// The digits are gathered and scaled step by step as an x87 would, each step rounded.
std::optional<Extended> TextToNumber(std::string_view text, std::string_view decimalChar);

}  // namespace zevranto
