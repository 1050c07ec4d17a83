/*
 * Exercises three string helpers that count positions from 1: a search, a copy and a delete in
 * place. Tables of fixed cases pin the edges, and the search is also compared with
 * std::string_view::find on random texts. The search gives 0 for "not found", so find's zero-based
 * answer is shifted by one before the two are compared.
 */
#include "run/strings.h"

#include <random>
#include <string>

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

// The vector search against the plain one, on texts of few letters so that near misses
// abound, at every length around the vector widths.
TEST(PositionOf, AgreesWithAPlainSearchOnRandomTexts) {
  std::mt19937 random(42);
  const std::string_view alphabet = "DISC=ab";
  for (int round = 0; round < 20000; ++round) {
    // The needle has at least one letter: for an empty one find reports a match at 0, while
    // PositionOf gives 0 for none.
    std::string text(random() % 140, ' '), needle(1 + random() % 6, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (char& c : needle) c = alphabet[random() % alphabet.size()];
    std::size_t found = std::string_view(text).find(needle);
    EXPECT_EQ(PositionOf(needle, text), found == std::string_view::npos ? 0 : found + 1) << needle << " in " << text;
  }
}

TEST(CopyChars, ClampsAtBothEnds) {
  struct Case {
    std::string_view text;
    // A start below 1 is taken as 1 and the count is not shortened: -5 with 2 still gives "ab".
    std::int64_t start, count;
    std::string_view expected;
  } cases[] = {
      {"Sun, Jun 29", 6, 3, "Jun"}, {"abc", 0, 2, "ab"}, {"abc", -5, 2, "ab"}, {"abc", 3, 10, "c"}, {"abc", 4, 1, ""},
      {"abc", 2, -1, ""},           {"", 1, 1, ""},      {"abc", 1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyChars(c.text, c.start, c.count), c.expected) << c.text << " " << c.start;
}

TEST(DeleteChars, RemovesInPlaceAndIgnoresOutOfRange) {
  struct Case {
    std::string_view text;
    // Here a start of 0 is not moved to 1 as in CopyChars: nothing is deleted.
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
