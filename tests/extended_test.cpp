// The extended real of our own against the x87 itself: each operation on random operands,
// and the whole conversion on millions of random texts, bit for bit. The cases that were
// hardest to get right stay as a table of bit patterns that runs on every processor.
#include "base/extended.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/text_to_number.h"
#include "extended_bits.h"
#include "reference/x87_text_to_number.h"

namespace zevranto {
namespace {

using testing::Bits;
using testing::Describe;

// Texts whose conversion once went wrong or lies on an edge: ties at the 64th bit in the
// digit loop and in the scaling, the edges of overflow, subnormal results and underflow.
TEST(TextToNumber, HardCasesComeOutBitForBit) {
  struct Case {
    const char* text;
    std::optional<Bits> expected;
  } cases[] = {
      {"18446744073709551617", Bits{false, 0x403F, 0x8000000000000000u}},  // 2^64 + 1: a tie, to even
      {"18446744073709551619", Bits{false, 0x403F, 0x8000000000000002u}},  // 2^64 + 3: a tie, up
      {"36893488147419103231", Bits{false, 0x4040, 0x8000000000000000u}},
      {"2.50000000000000000001", Bits{false, 0x4000, 0xA000000000000000u}},
      {"0.1", Bits{false, 0x3FFB, 0xCCCCCCCCCCCCCCCDu}},
      {"0.5000000000000001", Bits{false, 0x3FFE, 0x8000000000000735u}},
      {"1e4932", Bits{false, 0x7FFE, 0xD72CB2A95C7EF6A0u}},  // the largest power of ten in range
      {"1.2e4932", std::nullopt},  // beyond the range: invalid
      {"1e-4940", Bits{false, 0x0000, 0x0000000663278E62u}},  // subnormal
      {"1e-4950", Bits{false, 0x0000, 0x0000000000000003u}},
      {"1e-4951", Bits{false, 0x0000, 0x0000000000000000u}},  // below the smallest subnormal: zero
      {"3.3621031431120935063e-4932", Bits{false, 0x0001, 0x800000000000001Bu}},
      {"123456789012345678901234567890e-4960", Bits{false, 0x0002, 0xEB023965EB691493u}},
      {"9223372036854775807.4", Bits{false, 0x403E, 0x8000000000000000u}},
      {"-9223372036854775808.5", Bits{true, 0x403E, 0x8000000000000001u}},
  };
  for (const auto& c : cases) {
    std::optional<Extended> result = TextToNumber(c.text, ".");
    EXPECT_EQ(result.has_value(), c.expected.has_value()) << c.text;
    if (result && c.expected) {
      EXPECT_EQ(Describe(*result), Describe(c.expected->Value())) << c.text;
    }
  }
}

TEST(Extended, RoundToInt64TiesToEvenWithinTheRange) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {"0.50000000000000000001", 0},  // the digits round to exactly one half first
      {"0.5000000000000001", 1},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775806.5", INT64_MAX},
      {"9223372036854775807.4", std::nullopt},  // gathered as 2^63
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775807.5", INT64_MIN},
      {"-9223372036854775808.5", std::nullopt},
      {"1e19", std::nullopt},
      {"1e-4950", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text, ".")->RoundToInt64(), c.expected) << c.text;
}

#if defined(__x86_64__)

using reference::ExtendedOf;
using reference::LongDoubleOf;

// A random finite operand: any exponent, or one near the edges of the range, subnormal too.
Extended RandomOperand(std::mt19937_64& random) {
  std::uint64_t significand = random() | (std::uint64_t{1} << 63);
  int kind = static_cast<int>(random() % 8);
  std::uint16_t exponent = 0;
  if (kind == 0) exponent = static_cast<std::uint16_t>(1 + random() % 80);  // near the subnormals
  else if (kind == 1) exponent = static_cast<std::uint16_t>(0x7FFE - random() % 80);  // near overflow
  else if (kind == 2) significand >>= random() % 64;  // subnormal
  else if (kind == 3) exponent = static_cast<std::uint16_t>(Extended::kBias + random() % 130);  // integers
  else exponent = static_cast<std::uint16_t>(1 + random() % 0x7FFD);
  if (kind == 3) significand &= ~((std::uint64_t{1} << (random() % 64)) - 1);
  if (kind == 2) exponent = 0;
  return Extended::FromBits(random() % 2 == 0, exponent, significand);
}

TEST(Extended, EachOperationRoundsAsTheX87Does) {
  std::mt19937_64 random(4711);
  for (int round = 0; round < 2000000; ++round) {
    Extended a = RandomOperand(random), b = RandomOperand(random);
    long double x = LongDoubleOf(a), y = LongDoubleOf(b);
    ASSERT_EQ(Describe(Multiply(a, b)), Describe(ExtendedOf(x * y))) << Describe(a) << " * " << Describe(b);
    if (!b.IsZero()) {
      ASSERT_EQ(Describe(Divide(a, b)), Describe(ExtendedOf(x / y))) << Describe(a) << " / " << Describe(b);
    }
    Extended same = b.Negative() == a.Negative() ? b : -b;
    ASSERT_EQ(Describe(Add(a, same)), Describe(ExtendedOf(x + LongDoubleOf(same))))
        << Describe(a) << " + " << Describe(same);
    long double rounded = nearbyintl(x);
    std::optional<std::int64_t> expected;
    if (rounded >= -0x1p63L && rounded < 0x1p63L) expected = static_cast<std::int64_t>(rounded);
    ASSERT_EQ(a.RoundToInt64(), expected) << Describe(a);
  }
}

// A random text of the number grammar: integer and fraction digits of random lengths, an
// exponent anywhere in its range or near the edges, 19- and 20-digit integers, ties.
std::string RandomText(std::mt19937_64& random) {
  auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  auto length = [&]() -> std::size_t {
    switch (random() % 8) {
      case 0: return 0;
      case 1: return 19 + random() % 2;
      case 2: return 30 + random() % 40;
      case 3: return random() % 1000 == 0 ? 4900 + random() % 100 : random() % 12;
      default: return random() % 25;
    }
  };
  std::string text = random() % 8 == 0 ? "-" : "";
  if (random() % 10 == 0) {
    // An odd 65-bit integer times a power of two: a tie at the 64th bit.
    __extension__ typedef unsigned __int128 u128;
    u128 tie = ((static_cast<u128>(random()) << 1) | 1) | (static_cast<u128>(1) << 64);
    tie <<= random() % 40;
    std::string reversed;
    for (; tie != 0; tie /= 10) reversed += static_cast<char>('0' + static_cast<int>(tie % 10));
    text.append(reversed.rbegin(), reversed.rend());
  } else {
    text += digits(length());
    if (random() % 2) {
      text += '.';
      text += digits(length());
    }
    if (text.empty() || text == "-") text += "0";
  }
  if (random() % 2) {
    text += random() % 2 ? 'e' : 'E';
    std::int64_t exponent = 0;
    switch (random() % 5) {
      case 0: exponent = 4920 + static_cast<std::int64_t>(random() % 30); break;
      case 1: exponent = -4960 + static_cast<std::int64_t>(random() % 30); break;
      case 2: exponent = static_cast<std::int64_t>(random() % 30) - 15; break;
      default: exponent = static_cast<std::int64_t>(random() % 10001) - 5000;
    }
    text += exponent < 0 ? "-" : random() % 2 ? "+" : "";
    text += std::to_string(exponent < 0 ? -exponent : exponent);
  }
  return text;
}

// How many conversions each of the rounds below compares; ZEVRANTO_CONVERSIONS sets it.
long ConversionsPerRound() {
  const char* count = std::getenv("ZEVRANTO_CONVERSIONS");
  return count ? std::atol(count) : 1000000;
}

class RandomTexts : public ::testing::TestWithParam<int> {};

TEST_P(RandomTexts, ConvertAsTheX87Does) {
  std::mt19937_64 random(static_cast<std::uint64_t>(GetParam()) * 7919);
  long count = ConversionsPerRound();
  for (long i = 0; i < count; ++i) {
    std::string text = RandomText(random);
    std::optional<Extended> ours = TextToNumber(text, ".");
    std::optional<long double> x87 = reference::TextToNumber(text, ".");
    ASSERT_EQ(ours.has_value(), x87.has_value()) << text;
    if (ours) {
      ASSERT_EQ(Describe(*ours), Describe(ExtendedOf(*x87))) << text;
    }
  }
  std::printf("%ld conversions compared without a difference\n", count);
}
INSTANTIATE_TEST_SUITE_P(Rounds, RandomTexts, ::testing::Range(0, 10));

#endif

}  // namespace
}  // namespace zevranto
