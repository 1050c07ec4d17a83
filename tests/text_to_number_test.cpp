/*
 * Checks the conversion of decimal text to 80-bit extended numbers, bit for bit, and the two digit
 * helpers beside it. A table fixes which texts TextToNumber accepts and the exact result, and
 * later tests probe the limits of exponent and magnitude. NonDigitBytes is compared with a plain
 * byte search over random words, and DigitsValue with a table of strict digit-only texts.
 */
#include "base/text_to_number.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "base/eight_digits.h"
#include "extended_bits.h"

namespace zevranto {
namespace {

using testing::Bits;

// Expected values are sign, biased exponent and significand with its leading 1 stored. 12 is 1.5 x
// 2^3, so the exponent is 0x3FFF + 3 = 0x4002 and the significand 0xC000000000000000.
struct NumberCase {
  std::string_view text;
  std::string_view decimalChar;
  std::optional<Bits> expected;  // no value: the text is invalid
};

TEST(TextToNumber, AcceptsExactlyTheDecimalGrammar) {
  // Refusals have different causes: "1e5000" has an exponent digit too many, whereas "1e4999" is
  // well formed but too large for the format. Its counterpart "1e-4999" is valid and gives zero. A
  // NUL ends the text, so what follows the 7 in "7\0junk" is ignored, but a NUL alone is no
  // number.
  const NumberCase cases[] = {
      {"12", ".", Bits{false, 0x4002, 0xC000000000000000u}},
      {"+12", ".", Bits{false, 0x4002, 0xC000000000000000u}},
      {"-3", ",", Bits{true, 0x4000, 0xC000000000000000u}},
      {"12.7", ".", Bits{false, 0x4002, 0xCB33333333333333u}},
      {"12.7", ",", std::nullopt},
      {"12,7", ",", Bits{false, 0x4002, 0xCB33333333333333u}},
      {"1,000", ".", std::nullopt},
      {".5", ".", Bits{false, 0x3FFE, 0x8000000000000000u}},
      {"5.", ".", Bits{false, 0x4001, 0xA000000000000000u}},
      {".", ".", Bits{false, 0x0000, 0x0000000000000000u}},
      {"1e3", ".", Bits{false, 0x4008, 0xFA00000000000000u}},
      {"1E+3", ".", Bits{false, 0x4008, 0xFA00000000000000u}},
      {"1e-3", ".", Bits{false, 0x3FF5, 0x83126E978D4FDF3Bu}},
      {"5e", ".", Bits{false, 0x4001, 0xA000000000000000u}},
      {"5e+", ".", Bits{false, 0x4001, 0xA000000000000000u}},
      {"+", ".", std::nullopt},
      {"-", ".", std::nullopt},
      {"e5", ".", std::nullopt},
      {"0x1F", ".", std::nullopt},
      {"12a", ".", std::nullopt},
      {"1e5000", ".", std::nullopt},
      {"1e4999", ".", std::nullopt},
      {"1e-5000", ".", std::nullopt},
      {"1e-4999", ".", Bits{false, 0x0000, 0x0000000000000000u}},
      {" 5", ".", Bits{false, 0x4001, 0xA000000000000000u}},
      {" ", ".", std::nullopt},
      {"5  ", ".", Bits{false, 0x4001, 0xA000000000000000u}},
      {"5\t", ".", std::nullopt},
      {"\t5", ".", std::nullopt},
      {"", ".", std::nullopt},
      {"--5", ".", std::nullopt},
      {"5 5", ".", std::nullopt},
      {"1.2.3", ".", std::nullopt},
      {".e5", ".", Bits{false, 0x0000, 0x0000000000000000u}},
      {"$5", ".", std::nullopt},
      {std::string_view("7\0junk", 6), ".", Bits{false, 0x4001, 0xE000000000000000u}},
      {std::string_view("\0", 1), ".", std::nullopt},
      {"2.5", ".", Bits{false, 0x4000, 0xA000000000000000u}},
      {"12.5", ".", Bits{false, 0x4002, 0xC800000000000000u}},
      {"-2.5", ".", Bits{true, 0x4000, 0xA000000000000000u}},
      {"9223372036854775807", ".", Bits{false, 0x403D, 0xFFFFFFFFFFFFFFFEu}},
      {"18446744073709551615", ".", Bits{false, 0x403E, 0xFFFFFFFFFFFFFFFFu}},
      {"1\u202F5", "\u202F", Bits{false, 0x3FFF, 0xC000000000000000u}},
      {"1\xE2"
       "5",
       "\u202F", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<Extended> result = TextToNumber(c.text, c.decimalChar);
    EXPECT_EQ(result.has_value(), c.expected.has_value()) << "'" << c.text << "' with " << c.decimalChar;
    // Both sides are tested so that a wrong acceptance or refusal is reported above without
    // reading an empty optional here.
    if (result && c.expected) {
      EXPECT_EQ(testing::Describe(*result), testing::Describe(c.expected->Value())) << "'" << c.text << "'";
    }
  }
}

// The first byte of a word that is not a digit, against a byte-by-byte search: every byte
// value at every place, after digits of every kind and before any bytes at all.
TEST(NonDigitBytes, MarksTheFirstNonDigitFirst) {
  // Each round tries 8 x 256 words plus one of digits alone, 2049 in all, and so 131136 over the
  // 64 rounds.
  std::mt19937_64 random(2003);
  for (int round = 0; round < 64; ++round)
    for (std::size_t place = 0; place <= 8; ++place)
      for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned char bytes[8];
        for (std::size_t i = 0; i < 8; ++i)
          bytes[i] = i < place ? static_cast<unsigned char>('0' + random() % 10) : static_cast<unsigned char>(random());
        if (place < 8) bytes[place] = static_cast<unsigned char>(byte);
        // The expected place is searched for instead of taken from place, because the byte put
        // there may itself be a digit and the first non-digit then lies further on.
        std::size_t first = 0;
        while (first < 8 && bytes[first] >= '0' && bytes[first] <= '9') ++first;
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        // On a little-endian machine the first byte is the lowest of the word, so the lowest mark
        // belongs to the first non-digit: a lowest set bit at 23 means byte 23 / 8 = 2. Zero is
        // handled apart because __builtin_ctzll is undefined for it.
        std::uint64_t marks = NonDigitBytes(word);
        EXPECT_EQ(marks == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(marks)) / 8, first)
            << "place " << place << ", byte " << byte;
        if (place == 8) break;  // all digits: once is enough
      }
}

// The settings, the jobs and the dates take digits alone: no sign, not even where the type
// has one, no blank, and nothing beyond the type's range.
TEST(DigitsValue, TakesDigitsAloneWithinTheType) {
  const struct {
    std::string_view text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-0", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1a", std::nullopt},
      {"0x1", std::nullopt},
      {std::string_view("1\0", 2), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitsValue<std::int64_t>(c.text), c.expected) << "'" << c.text << "'";
  // The limit follows the template argument: 256 is refused and does not wrap to 0.
  EXPECT_EQ(DigitsValue<unsigned char>("255"), 255);
  EXPECT_EQ(DigitsValue<unsigned char>("256"), std::nullopt);
}

TEST(TextToNumber, ExponentDigitsStopAtFiveHundred) {
  // 5, 0, 0 bring the exponent to 500: the fourth digit is left over and makes the text invalid.
  EXPECT_FALSE(TextToNumber("1e5001", "."));
  EXPECT_TRUE(TextToNumber("1e499", "."));
  // The same exponent that makes "1e4999" too large is harmless here, as zero stays zero at any
  // scale.
  EXPECT_TRUE(TextToNumber("0e4999", ".")->IsZero());
  std::optional<Extended> large = TextToNumber("1e4000", ".");
  ASSERT_TRUE(large);
  // 4000 x log2(10) is about 13287.7, and the exponent is the whole part of that.
  EXPECT_EQ(large->BiasedExponent(), Extended::kBias + 13287) << "10^4000 lies between 2^13287 and 2^13288";
}

TEST(TextToNumber, HugeDigitRunsOverflowTheFormat) {
  // 5000 nines come to nearly 10^5000, past the format's largest value of about 1.19 x 10^4932.
  // The text below stands for 10^-6001, under its smallest, and is still accepted.
  EXPECT_FALSE(TextToNumber(std::string(5000, '9'), "."));
  EXPECT_TRUE(TextToNumber("0." + std::string(6000, '0') + "1", ".")->IsZero()) << "too small fades to zero";
}

}  // namespace
}  // namespace zevranto
