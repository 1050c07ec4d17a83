// Texts made safe for JSON and XML: the dialer's Latin-1 bytes, and text typed in UTF-8.
#include "render/escape.h"

#include <string>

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

}  // namespace
}  // namespace zevranto
