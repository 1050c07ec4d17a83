#include "run/strings.h"

#include <gtest/gtest.h>

namespace zevranto {
namespace {

TEST(PositionOf, FindsFirstByteExactOccurrence) {
  struct Case {
    std::string_view needle, text;
    std::size_t expected;
  } cases[] = {
      {"DISC=", "x DISC=1 DISC=2", 3},
      {"DISC=", "disc=1", 0},
      {"a", "a", 1},
      {"", "abc", 0},
      {"abc", "", 0},
      {"abcd", "abc", 0},
      {std::string_view("\0b", 2), std::string_view("a\0b", 3), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionOf(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
}

TEST(CopyChars, ClampsAtBothEnds) {
  struct Case {
    std::string_view text;
    std::int64_t start, count;
    std::string_view expected;
  } cases[] = {
      {"Sun, Jun 29", 6, 3, "Jun"}, {"abc", 0, 2, "ab"},  {"abc", -5, 2, "ab"}, {"abc", 3, 10, "c"},
      {"abc", 4, 1, ""},            {"abc", 2, -1, ""},   {"", 1, 1, ""},      {"abc", 1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyChars(c.text, c.start, c.count), c.expected) << c.text << " " << c.start;
}

TEST(DeleteChars, RemovesInPlaceAndIgnoresOutOfRange) {
  struct Case {
    std::string_view text;
    std::int64_t start, count;
    std::string_view expected;
  } cases[] = {
      {"abcdef", 2, 2, "adef"}, {"abcdef", 5, 99, "abcd"}, {"abc", 0, 1, "abc"},
      {"abc", 4, 1, "abc"},     {"abc", 1, 0, "abc"},      {"abc", 1, -3, "abc"},
  };
  for (const auto& c : cases) {
    std::string text(c.text);
    DeleteChars(text, c.start, c.count);
    EXPECT_EQ(text, c.expected) << c.text << " " << c.start << " " << c.count;
  }
}

}  // namespace
}  // namespace zevranto
