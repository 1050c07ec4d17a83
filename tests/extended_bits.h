// An extended real written as the bits the x87 holds: how the tests state expected values,
// the same on every processor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/extended.h"

namespace zevranto::testing {

struct Bits {
  bool negative;
  std::uint16_t exponent;
  std::uint64_t significand;
  Extended Value() const { return Extended::FromBits(negative, exponent, significand); }
};

inline std::string Describe(const Extended& x) {
  char text[64];
  std::snprintf(text, sizeof text, "{%d, 0x%04X, 0x%016llX}", x.Negative(), x.BiasedExponent(),
                static_cast<unsigned long long>(x.Significand()));
  return text;
}

}  // namespace zevranto::testing
