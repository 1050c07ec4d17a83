#include "stats/text_to_number.h"

#include <optional>

#include <gtest/gtest.h>

namespace zevranto {
namespace {

struct NumberCase {
  std::string_view text;
  std::string_view decimalChar;
  std::optional<long double> expected;  // no value: the text is invalid
};

TEST(TextToNumber, AcceptsExactlyTheDecimalGrammar) {
  const NumberCase cases[] = {
      {"12", ".", 12},
      {"+12", ".", 12},
      {"-3", ",", -3},
      {"12.7", ".", 12.7L},
      {"12.7", ",", std::nullopt},
      {"12,7", ",", 12.7L},
      {"1,000", ".", std::nullopt},
      {".5", ".", 0.5L},
      {"5.", ".", 5},
      {".", ".", 0},
      {"1e3", ".", 1000},
      {"1E+3", ".", 1000},
      {"1e-3", ".", 0.001L},
      {"5e", ".", 5},
      {"5e+", ".", 5},
      {"+", ".", std::nullopt},
      {"-", ".", std::nullopt},
      {"e5", ".", std::nullopt},
      {"0x1F", ".", std::nullopt},
      {"12a", ".", std::nullopt},
      {"1e5000", ".", std::nullopt},
      {"1e4999", ".", std::nullopt},
      {"1e-5000", ".", std::nullopt},
      {"1e-4999", ".", 0},
      {" 5", ".", 5},
      {" ", ".", std::nullopt},
      {"5  ", ".", 5},
      {"5\t", ".", std::nullopt},
      {"\t5", ".", std::nullopt},
      {"", ".", std::nullopt},
      {"--5", ".", std::nullopt},
      {"5 5", ".", std::nullopt},
      {"1.2.3", ".", std::nullopt},
      {".e5", ".", 0},
      {"$5", ".", std::nullopt},
      {std::string_view("7\0junk", 6), ".", 7},
      {std::string_view("\0", 1), ".", std::nullopt},
      {"2.5", ".", 2.5L},
      {"12.5", ".", 12.5L},
      {"-2.5", ".", -2.5L},
      {"9223372036854775807", ".", 9223372036854775807.0L},
      {"18446744073709551615", ".", 18446744073709551615.0L},
      {"1\u202F5", "\u202F", 1.5L},
      {"1\xE2"
       "5",
       "\u202F", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<long double> result = TextToNumber(c.text, c.decimalChar);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << "'" << c.text << "' with " << c.decimalChar;
    if (result) {
      EXPECT_EQ(*result, *c.expected) << "'" << c.text << "'";
    }
  }
}

TEST(TextToNumber, ExponentDigitsStopAtFiveHundred) {
  // 5, 0, 0 bring the exponent to 500: the fourth digit is left over and makes the text invalid.
  EXPECT_FALSE(TextToNumber("1e5001", "."));
  EXPECT_TRUE(TextToNumber("1e499", "."));
  EXPECT_EQ(*TextToNumber("0e4999", "."), 0);
  std::optional<long double> large = TextToNumber("1e4000", ".");
  ASSERT_TRUE(large);
  EXPECT_GT(*large, 9.99e3999L);
  EXPECT_LT(*large, 1.01e4000L);
}

TEST(TextToNumber, HugeDigitRunsOverflowTheFormat) {
  EXPECT_FALSE(TextToNumber(std::string(5000, '9'), "."));
  EXPECT_EQ(*TextToNumber("0." + std::string(6000, '0') + "1", "."), 0) << "too small fades to zero";
}

}  // namespace
}  // namespace zevranto
