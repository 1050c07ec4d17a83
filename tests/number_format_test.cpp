/*
 * Pins down how numbers become report text and how that text reaches the console. A value goes
 * through a pattern and the national separators to a string, which is padded to its column and
 * buffered until a statement ends or the buffer fills. The cases cover rounding, grouping, the
 * switch to exponent form, padding, failed writes and separators taken from the locale. Console
 * output is captured in memory, except for the failure case, which writes to a real device.
 */
#include "run/number_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "run/console.h"
#include "test_support.h"

namespace zevranto {
namespace {

struct PatternCase {
  long double value;
  std::string_view pattern;
  std::string_view expected;
};

// The pattern sets the least number of digits and whether to group, not a limit: 100 under "00"
// stays "100", and 1000000 under "###,##0" gains a group. A value that rounds to zero loses its
// minus sign, so -0.4 gives "0". The last case is past 18 digits and leaves the pattern
// altogether.
TEST(FormatByPattern, RoundsHalvesAwayFromZeroAndGroups) {
  const PatternCase cases[] = {
      {0, "###,###,###,##0", "0"},
      {1000, "###,###,###,##0", "1,000"},
      {999999999999, "###,###,###,##0", "999,999,999,999"},
      {1000000000000, "###,###,###,##0", "1,000,000,000,000"},
      {999999, "###,##0", "999,999"},
      {1000000, "###,##0", "1,000,000"},
      {12345, "###0", "12345"},
      {0, "00", "00"},
      {5, "00", "05"},
      {100, "00", "100"},
      {-2, "00", "-02"},
      {1234567, "#,###,##0", "1,234,567"},
      {0.5L, "#,##0", "1"},
      {0.49L, "#,##0", "0"},
      {1.5L, "#,##0", "2"},
      {2.5L, "#,##0", "3"},
      {-2.5L, "#,##0", "-3"},
      {-0.4L, "#,##0", "0"},
      {-1234.5L, "#,###,##0", "-1,235"},
      {-999, "###,##0", "-999"},
      {-1000, "###,##0", "-1,000"},
      {999999999999999999.0L, "###,###,###,##0", "999,999,999,999,999,999"},
      {-9223372036854775807.0L - 1, "###,##0", "-9.22337203685478E18"},
  };
  NationalSeparators defaults;
  for (const auto& c : cases)
    EXPECT_EQ(FormatByPattern(c.value, c.pattern, defaults), c.expected)
        << static_cast<double>(c.value) << " " << c.pattern;
}

// Every integer below 10^18 in magnitude, against digits grouped by hand.
TEST(FormatByPattern, GroupsEveryIntegerExactly) {
  // The fixed seed repeats the same 20000 values on every run, so a failure can be reproduced.
  std::mt19937_64 random(1);
  NationalSeparators german{".", ","};
  for (int round = 0; round < 20000; ++round) {
    // Values start below 10^18, which is less than 2^60; the random shift of 0 to 59 bits spreads
    // them over all lengths, down to a single digit.
    auto value = static_cast<std::int64_t>(random() % 1000000000000000000ULL) >> (random() % 60);
    if (random() % 2) value = -value;
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
      // A dot goes in where the digits still to come are a multiple of three: 1234567 gets one at
      // i = 1 (six left) and i = 4 (three left). The i > 0 test keeps 123456 from starting with a
      // dot.
      if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
      grouped += digits[i];
    }
    EXPECT_EQ(FormatByPattern(static_cast<long double>(value), "###,###,###,##0", german), grouped);
  }
}

// From 10^18 on, the pattern no longer matters: the value is rounded to 15 significant digits and
// trailing zeros are dropped. 9999999999999999999 carries through every digit, so the exponent
// rises to 19.
TEST(FormatByPattern, WritesTheGeneralFormFromTenToTheEighteenth) {
  const PatternCase cases[] = {
      {1e18L, "###,##0", "1E18"},
      {1234567890123456789.0L, "###,###,###,##0", "1.23456789012346E18"},
      {9223372036854775807.0L, "###,###,###,##0", "9.22337203685478E18"},
      {1000000000000005000.0L, "###0", "1.00000000000001E18"},  // a tie goes away from zero
      {1000000000000004999.0L, "###0", "1E18"},
      {9999999999999999999.0L, "###0", "1E19"},
      {-1e18L, "###0", "-1E18"},
      {1e300L, "###0", "1E300"},
  };
  NationalSeparators defaults;
  for (const auto& c : cases) EXPECT_EQ(FormatByPattern(c.value, c.pattern, defaults), c.expected) << c.expected;
  NationalSeparators german{".", ","};
  // The exponent form takes the national decimal character but no thousands separator.
  EXPECT_EQ(FormatByPattern(1234567890123456789.0L, "###,##0", german), "1,23456789012346E18");
}

TEST(FormatByPattern, PlantsTheNationalSeparators) {
  NationalSeparators german{".", ","};
  EXPECT_EQ(FormatByPattern(1234567, "#,###,##0", german), "1.234.567");
  // This separator is a single character but three bytes in UTF-8, so a separator has to be
  // handled as a string and not as one char.
  NationalSeparators narrowSpace{"\u202F", ","};
  EXPECT_EQ(FormatByPattern(1234567, "#,###,##0", narrowSpace), "1\u202F234\u202F567");
  EXPECT_EQ(FormatByPattern(1234567, "###0", german), "1234567") << "a pattern without , never groups";
}

// The width is a minimum: "12" in 5 columns gets three spaces, while "123456" in 3 is written
// whole.
TEST(WriteField, AlignsRightAndNeverCuts) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::string_view expected;
  } cases[] = {
      {"12", 5, "   12"},
      {"123456", 3, "123456"},
      {"x", 0, "x"},
      {"x", 1, "x"},
      {"x", 4, "   x"},
      {"", 3, "   "},
      {"1234567890", 40, "                              1234567890"},
  };
  for (const auto& c : cases) {
    testing::CapturedConsole console;
    WriteField(console.Out, c.text, c.width);
    EXPECT_EQ(console.Text(), c.expected);
  }
}

TEST(WriteField, CountsAMultiByteSeparatorAsOneColumn) {
  testing::CapturedConsole console;
  console.Out.CountUtf8Characters = true;
  // The text is 7 bytes but 5 characters, so two spaces are due; counting bytes would give none.
  WriteField(console.Out, "1\u202F234", 7);
  EXPECT_EQ(console.Text(), "  1\u202F234");
}

TEST(Console, EndsLinesWithCrLfAndHandsOverEveryStatement) {
  testing::CapturedConsole console;
  WriteLine(console.Out, "first");
  EXPECT_EQ(console.Written(), "first\r\n") << "a whole line is handed over at once";
  Write(console.Out, "partial");
  EXPECT_EQ(console.Written(), "first\r\n") << "an unfinished statement waits in the buffer";
  EndStatement(console.Out);
  EXPECT_EQ(console.Written(), "first\r\npartial");
  std::string longText(300, 'y');
  Write(console.Out, longText);
  // Of the 300 characters the first 256 go out; the other 44 wait, with the line end, for
  // EndStatement.
  EXPECT_EQ(console.Written().size(), 7 + 7 + 256u) << "a full buffer is handed over as it fills";
  EndLine(console.Out);
  EndStatement(console.Out);
  EXPECT_EQ(console.Written(), "first\r\npartial" + longText + "\r\n");
}

TEST(Console, AFailedWriteIsKeptAndLaterOutputSkipped) {
  Console console;
  // On Linux this device opens normally, but each write to it fails with ENOSPC, as on a full
  // disk.
  console.Fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(console.Fd, 0);
  WriteLine(console, "lost");
  EXPECT_EQ(console.Status, ENOSPC);
  WriteLine(console, "skipped");
  EXPECT_EQ(console.Status, ENOSPC);
  // Skipped text must not pile up in the buffer either.
  EXPECT_EQ(console.Used, 0u);
  ::close(console.Fd);
}

struct LocaleCase {
  const char* locale;
  NationalSeparators expected;
};

TEST(NationalSeparators, FollowTheUsersLocale) {
  const std::string& dir = testing::LocaleDir();
  if (dir.empty()) GTEST_SKIP() << "localedef is missing: the locale cases are skipped";
  // The C locale defines no thousands separator, yet a comma is expected, so the default fills the
  // gap; an unknown locale name ends with the same pair.
  const LocaleCase cases[] = {
      {"de_DE.UTF-8", {".", ","}},
      {"fr_FR.UTF-8", {"\u202F", ","}},
      {"C", {",", "."}},
      {"no_SUCH.locale", {",", "."}},
  };
  for (const auto& c : cases) {
    ::setenv("LOCPATH", dir.c_str(), 1);
    ::setenv("LC_ALL", c.locale, 1);
    // The environment has to be set before this call, since LC_ALL and LOCPATH decide which locale
    // is found and where.
    NationalSeparators separators = NationalSeparatorsFrom(ReadLocaleSeparators());
    EXPECT_EQ(separators.ThousandsChar, c.expected.ThousandsChar) << c.locale;
    EXPECT_EQ(separators.DecimalChar, c.expected.DecimalChar) << c.locale;
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LOCPATH");
  // printf takes its decimal point from the process locale, so a German one left in force would
  // print "1,5".
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1.5") << "reading the separators leaves the process locale alone";
}

}  // namespace
}  // namespace zevranto
