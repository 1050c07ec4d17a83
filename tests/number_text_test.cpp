/*
 * Checks how 64-bit integers become text with national separators, and how those separators are
 * read from the locale. Tables pin the edges of the formats, while random values are compared with
 * text built here from std::to_string. PutGroupedOverBlanks is measured against FormatGrouped, so
 * the tests of FormatGrouped have to hold for that comparison to mean anything. Only the locale
 * test changes the process environment; the others make their own separators or use the shared
 * default.
 */
#include "base/number_text.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/platform.h"
#include "test_support.h"

namespace zevranto {
namespace {

const DigitGrouping kDefault{NationalSeparators{}};

// The sign is no digit: -999 gets no separator, -1000 gets one. The row of eighteen nines is the
// largest value written in groups; one more takes the exponent form.
TEST(FormatGrouped, GroupsEveryDigitByThree) {
  struct Case {
    std::int64_t value;
    std::string_view expected;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      {999999999999, "999,999,999,999"},
      {1000000000000, "1,000,000,000,000"},
      {999999999999999999, "999,999,999,999,999,999"},
      {-999, "-999"},
      {-1000, "-1,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(kDefault.FormatGrouped(c.value).View(), c.expected) << c.value;
}

// The minimum counts digits without the sign, so -2 at two digits is the three characters "-02".
TEST(FormatZeroPadded, FillsToTheMinimumDigitsAndNeverCuts) {
  struct Case {
    std::int64_t value;
    std::size_t digits;
    std::string_view expected;
  } cases[] = {
      {0, 1, "0"}, {12345, 1, "12345"}, {0, 2, "00"}, {5, 2, "05"}, {100, 2, "100"}, {-2, 2, "-02"}, {-59, 2, "-59"},
  };
  for (const auto& c : cases) EXPECT_EQ(kDefault.FormatZeroPadded(c.value, c.digits).View(), c.expected) << c.value;
}

// Every integer below 10^18 in magnitude, against the standard library's digits.
TEST(FormatGrouped, AgreesWithTheStandardDigitsOnRandomIntegers) {
  std::mt19937_64 random(1);
  DigitGrouping german(NationalSeparators{".", ","});
  for (int round = 0; round < 20000; ++round) {
    // The remainder keeps the magnitude below 10^18, and the shift by 0 to 59 bits spreads the
    // lengths; without it about 99 in 100 values would have 17 or 18 digits.
    auto value = static_cast<std::int64_t>(random() % 1000000000000000000ULL) >> (random() % 60);
    if (random() % 2) value = -value;
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
      // A separator goes in where the digits left are a multiple of three, but not in front:
      // 1234567 has six left at i = 1 and three at i = 4, which gives 1.234.567.
      if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
      grouped += digits[i];
    }
    EXPECT_EQ(german.FormatGrouped(value).View(), grouped);
    std::string narrow = grouped;  // the same with a separator of three bytes, one column
    for (std::size_t at = 0; (at = narrow.find('.', at)) != std::string::npos; at += 3) narrow.replace(at, 1, "\u202F");
    NumberText french = DigitGrouping(NationalSeparators{"\u202F", ","}).FormatGrouped(value);
    EXPECT_EQ(french.View(), narrow);
    EXPECT_EQ(french.Columns(), grouped.size());
    std::size_t width = random() % 25;
    std::string padded = std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
    EXPECT_EQ(german.FormatZeroPadded(value, width).View(), (value < 0 ? "-" : "") + padded);
  }
}

// The fast form over blanks against the general one, at every change in the number of
// digits: the same bytes end where asked, and every byte around them is a blank.
TEST(PutGroupedOverBlanks, WritesWhatFormatGroupedDoes) {
  std::vector<std::uint64_t> values = {0, 1, 9, 12, 999999999999999999};
  // After 10^18 the power becomes 10^19, which still fits in 64 unsigned bits, so the loop ends by
  // its condition.
  for (std::uint64_t power = 10; power <= 1000000000000000000; power *= 10) {
    values.push_back(power - 1);
    values.push_back(power);
    values.push_back(power + 1);
  }
  values.pop_back();  // 10^18 + 1 is beyond the fast form, and so is 10^18
  values.pop_back();
  for (std::string_view separator : {",", ".", " "}) {
    DigitGrouping grouping(NationalSeparators{std::string(separator), ","});
    ASSERT_TRUE(grouping.OneByteThousands());
    for (std::uint64_t value : values) {
      // The longest number takes 23 bytes, 18 digits and 5 separators, so ending it at offset 32
      // leaves blanks on both sides that a stray write would change.
      std::string room(40, ' ');
      grouping.PutGroupedOverBlanks(room.data() + 32, value);
      std::string general(grouping.FormatGrouped(static_cast<std::int64_t>(value)).View());
      EXPECT_EQ(room, std::string(32 - general.size(), ' ') + general + std::string(8, ' '))
          << value << " with '" << separator << "'";
    }
  }
  for (std::string_view separator : {"", "\u00A0", "\xF0\x9F\x98\x80"})
    EXPECT_FALSE(DigitGrouping(NationalSeparators{std::string(separator), ","}).OneByteThousands()) << separator;
}

// At most 15 significant digits, trailing zeros dropped, and neither groups nor padding:
// 1234567890123456789 has 6 as its sixteenth digit, so the fifteenth goes up from 5 to 6.
TEST(FormatGrouped, WritesTheGeneralFormFromTenToTheEighteenth) {
  struct Case {
    std::int64_t value;
    std::string_view expected;
  } cases[] = {
      {1000000000000000000, "1E18"},
      {1234567890123456789, "1.23456789012346E18"},
      {INT64_MAX, "9.22337203685478E18"},
      {INT64_MIN, "-9.22337203685478E18"},
      {1000000000000005000, "1.00000000000001E18"},  // a tie goes away from zero
      {1000000000000004999, "1E18"},
      {-1000000000000000000, "-1E18"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kDefault.FormatGrouped(c.value).View(), c.expected) << c.value;
    EXPECT_EQ(kDefault.FormatZeroPadded(c.value, 2).View(), c.expected) << c.value;
  }
  DigitGrouping german(NationalSeparators{".", ","});
  EXPECT_EQ(german.FormatGrouped(1234567890123456789).View(), "1,23456789012346E18");
}

TEST(FormatGrouped, PlantsTheNationalSeparatorsAsOneColumnEach) {
  DigitGrouping german(NationalSeparators{".", ","});
  EXPECT_EQ(german.FormatGrouped(1234567).View(), "1.234.567");
  EXPECT_EQ(german.FormatZeroPadded(1234567, 1).View(), "1234567") << "zero padding never groups";
  DigitGrouping narrowSpace(NationalSeparators{"\u202F", ","});
  NumberText text = narrowSpace.FormatGrouped(-1234567);
  EXPECT_EQ(text.View(), "-1\u202F234\u202F567");
  // The sign, seven digits and two separators make ten columns, though the text takes 14 bytes.
  EXPECT_EQ(text.Columns(), 10u);
}

struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> env;
  NationalSeparators expected;
};

TEST(ReadNationalSeparators, FollowTheNumericLocaleInItsOwnCodeset) {
  const std::string& dir = testing::LocaleDir();
  ASSERT_FALSE(dir.empty()) << "localedef is missing (tests/setup installs the locales package)";
  const LocaleCase cases[] = {
      {"German", {{"LC_ALL", "de_DE.UTF-8"}}, {".", ","}},
      {"French", {{"LC_ALL", "fr_FR.UTF-8"}}, {"\u202F", ","}},
      {"French numbers, C characters", {{"LC_NUMERIC", "fr_FR.UTF-8"}, {"LC_CTYPE", "C"}}, {"\u202F", ","}},
      {"Pashto numbers only", {{"LC_NUMERIC", "ps_AF.UTF-8"}}, {"\u066C", "\u066B"}},
      {"C", {{"LC_ALL", "C"}}, {",", "."}},
      {"a locale that does not exist", {{"LC_ALL", "no_SUCH.locale"}}, {",", "."}},
  };
  for (const auto& c : cases) {
    ::setenv("LOCPATH", dir.c_str(), 1);
    // LC_ALL overrides LC_NUMERIC, so a value left from the caller or the row before would decide
    // the rows that set LC_NUMERIC alone.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LANG"}) ::unsetenv(name);
    for (const auto& [name, value] : c.env) ::setenv(name.c_str(), value.c_str(), 1);
    NationalSeparators separators = ReadNationalSeparators();
    EXPECT_EQ(separators.ThousandsChar, c.expected.ThousandsChar) << c.name;
    EXPECT_EQ(separators.DecimalChar, c.expected.DecimalChar) << c.name;
  }
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LOCPATH"}) ::unsetenv(name);
  char buffer[32];
  // printf takes its decimal point from the process locale, so a French one left set would print
  // 1,5.
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1.5") << "reading the separators leaves the process locale alone";
}

}  // namespace
}  // namespace zevranto
