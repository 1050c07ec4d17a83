// Texts made safe for JSON and XML: the dialer's Latin-1 bytes, and text typed in UTF-8.
#include "render/escape.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zevranto {
namespace {

std::string Json(std::string_view text, bool utf8) {
  std::string out;
  AppendJsonString(out, text, utf8);
  return out;
}

std::string Xml(std::string_view text, bool utf8) {
  std::string out;
  AppendXmlText(out, text, utf8);
  return out;
}

// A Latin-1 character in UTF-8 is the same character as its byte: every byte, either way.
TEST(Escape, UTF8OfALatin1CharacterIsWrittenAsTheByteIs) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string latin1(1, static_cast<char>(byte));
    std::string utf8 =
        byte < 0x80 ? latin1
                    : std::string{static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
    SCOPED_TRACE(byte);
    EXPECT_EQ(Json(utf8, true), Json(latin1, false));
    EXPECT_EQ(Xml(utf8, true), Xml(latin1, false));
  }
}

TEST(Escape, CharactersBeyondLatin1) {
  struct Row {
    const char* text;
    const char* json;
    const char* xml;
  };
  for (const Row& row : {
           Row{"\xe2\x82\xac", "\"\\u20AC\"", "&#x20AC;"},  // the euro sign
           Row{"\xf0\x9f\x93\x9e", "\"\\uD83D\\uDCDE\"", "&#x1F4DE;"},  // beyond the basic plane
           Row{"\xef\xbf\xbe", "\"\\uFFFE\"", "&#xFFFD;"},  // no character of XML
           Row{"a\"<&>\\", "\"a\\\"<&>\\\\\"", "a&quot;&lt;&amp;&gt;\\"},
       }) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Json(row.text, true), row.json);
    EXPECT_EQ(Xml(row.text, true), row.xml);
  }
}

// A byte beyond ASCII as UTF-8 of its Latin-1 character.
std::string Utf8OfLatin1(std::string_view text) {
  std::string utf8;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// Through room of exactly the bound that the caller makes, which it must not pass.
template <typename Put>
std::string InRoom(std::size_t bound, Put put) {
  std::string room(bound, '\0');
  char* end = put(room.data());
  EXPECT_LE(end - room.data(), static_cast<std::ptrdiff_t>(bound));
  room.resize(static_cast<std::size_t>(end - room.data()));
  return room;
}

// Texts where the runs of plain bytes and the others could be put together wrongly: empty,
// plain, a byte to escape first, last and alone, runs of them, and random mixtures.
std::vector<std::string> TextsOfRunsAndEscapes() {
  std::vector<std::string> texts = {
      "",           "Uni Hamburg", "\"",     "\\",   "a\"", "\"a",  "a\\b\"c", "\x01\x1f\x7f\x80\xff",
      "M\xfcnchen", "Arcor,Net",   "a\r\nb", "\"\"", ",",   "2003", "x y\t"};
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  texts.push_back(every);
  std::mt19937 random(7);
  const std::string alphabet = std::string("abc ,\"\\\r\n\x01\x7f\x80\xe9\xff~") + '\0';
  for (int i = 0; i < 500; ++i) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

// The quick way for Latin-1 writes what the code for any character does.
TEST(Escape, PutJsonStringWritesWhatTheCodeForEveryCharacterDoes) {
  for (const std::string& text : TextsOfRunsAndEscapes()) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string put = InRoom(JsonStringBound(text.size()), [&](char* out) { return PutJsonString(out, text); });
    EXPECT_EQ(put, Json(text, false));
    EXPECT_EQ(put, Json(Utf8OfLatin1(text), true));
  }
}

// RFC 4180 as a byte at a time: quoted where a comma, a quote or a line end stands in it.
std::string CsvOneByteAtATime(std::string_view text) {
  bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  std::string field = quoted ? "\"" : "";
  for (char c : Utf8OfLatin1(text)) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted ? field + '"' : field;
}

TEST(Escape, PutCsvFieldAsOneByteAtATime) {
  for (const std::string& text : TextsOfRunsAndEscapes()) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(InRoom(CsvFieldBound(text.size()), [&](char* out) { return PutCsvField(out, text); }),
              CsvOneByteAtATime(text));
  }
  struct Row {
    std::string_view text, field;
  };
  for (const Row& row :
       {Row{"", ""}, Row{"T-Online", "T-Online"}, Row{"Arcor,Net", "\"Arcor,Net\""}, Row{"a\"b", "\"a\"\"b\""},
        Row{"M\xfc", "M\xc3\xbc"}, Row{"\xfc,", "\"\xc3\xbc,\""}, Row{"a\nb", "\"a\nb\""}, Row{"\r", "\"\r\""}}) {
    EXPECT_EQ(InRoom(CsvFieldBound(row.text.size()), [&](char* out) { return PutCsvField(out, row.text); }), row.field);
  }
}

// Straight into room, as the amount of 128 bits is written, at the ends of 64 bits too.
TEST(Escape, PutCentsAsAppendCents) {
  const std::int64_t top = std::numeric_limits<std::int64_t>::max(), bottom = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t cents : {std::int64_t{0}, std::int64_t{1}, std::int64_t{9}, std::int64_t{10}, std::int64_t{99},
                             std::int64_t{100}, std::int64_t{1071}, std::int64_t{123456789}, top, top - 1, bottom,
                             bottom + 1, std::int64_t{-1}, std::int64_t{-100}, std::int64_t{-12345}}) {
    std::string expected;
    AppendCents(expected, cents);
    EXPECT_EQ(InRoom(kCentsBound, [&](char* out) { return PutCents(out, cents); }), expected) << cents;
  }
}

// As std::to_chars writes it, eight digits at a time: at every number of digits and the
// ends of each (0, 9...9 and 10...0), the ends of 64 bits, and random numbers of every
// length; and never a byte beyond the bound, though it writes up to eight at once.
TEST(Escape, PutWholeAsToChars) {
  const std::int64_t top = std::numeric_limits<std::int64_t>::max(), bottom = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> values = {0, top, top - 1, bottom, bottom + 1};
  for (std::int64_t power = 1; power <= top / 10; power *= 10)
    for (std::int64_t value : {power, power - 1, power + 1, 10 * power - 1}) values.push_back(value);
  std::mt19937_64 random(1907);
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<std::int64_t>(random() >> (random() % 64)));
  for (std::size_t i = 0, count = values.size(); i < count; ++i)
    if (values[i] != bottom) values.push_back(-values[i]);
  for (std::int64_t value : values) {
    char expected[kWholeBound];
    std::string_view text(
        expected, static_cast<std::size_t>(std::to_chars(expected, expected + kWholeBound, value).ptr - expected));
    std::string room(kWholeBound + 8, '#');
    char* end = PutWhole(room.data(), value);
    ASSERT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), text) << value;
    ASSERT_EQ(room.substr(kWholeBound), std::string(8, '#')) << value;
  }
}

}  // namespace
}  // namespace zevranto
