/*
 * Checks how a log line is taken apart: fields found by key, the connection name, the period in
 * fixed columns, the counters as rounded integers, and the month, year and day behind the period's
 * texts. Tables fix each rule at its edges. Functions that do a job in one go are also held to a
 * plainer route over many inputs: LinePeriodKey to KeyOf of ReadLinePeriod, and ReadLineCounters
 * to four calls of FieldNumber, failures included. The random lines come from fixed seeds, so a
 * failing one comes back on the next run.
 */
#include "records/record_fields.h"

#include "records/connection_name.h"
#include "records/month_number.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"

namespace zevranto {
namespace {

constexpr std::string_view kLine = "Sun, Jun 29 23:59:59 2003 CN=\"net\" DISC=ok RX=1200 TX=300 TT=61 ERR=2";

// The value starts right after the first occurrence of the key and ends before the next blank,
// except that a blank in its very first place belongs to it: "RX= 5 TX=1" gives " 5", and with two
// blanks the second ends it. The key need not begin a field, so a TX= inside a connection name is
// the one found. A missing key and an empty value both give the empty text.
TEST(FieldText, CutsTheValueByTheRules) {
  struct Case {
    const char* name;
    std::string_view line, key, expected;
  } cases[] = {
      {"middle of the line", kLine, "RX=", "1200"},
      {"to the end of the line", kLine, "ERR=", "2"},
      {"missing key", kLine, "XX=", ""},
      {"key ends the line", "a RX=", "RX=", ""},
      {"value begins with a blank", "RX= 5 TX=1", "RX=", " 5"},
      {"two blanks give one", "RX=  5", "RX=", " "},
      {"blank then the next field", "RX= TX=3", "RX=", " TX=3"},
      {"tab is part of the value", "RX=5\tTX=3", "RX=", "5\tTX=3"},
      {"first occurrence counts", "CN=\"aTX=9\" TX=3", "TX=", "9\""},
      {"keys are case-sensitive", "rx=5", "RX=", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldText(c.line, c.key), c.expected) << c.name;
}

// The rows agree with a blank ending the value only outside quotes, each quote switching between
// inside and outside. In "a""b c" the third quote opens again, so the blank before c stays; in
// "a"b c the second has closed, so the blank after b ends the value. A quote left open takes the
// rest of the line.
TEST(FieldText, QuotedConnectionNamesKeepTheirBlanks) {
  struct Case {
    std::string_view line, expected;
  } cases[] = {
      {"CN=\"My ISP\" RX=1", "\"My ISP\""},
      {"CN=\"net\" RX=1", "\"net\""},
      {"CN=plain RX=1", "plain"},
      {"CN= \"net\" RX=1", " \"net\""},
      {"CN=\"open ended RX=1", "\"open ended RX=1"},
      {"CN=\"a\"\"b c\" RX=1", "\"a\"\"b c\""},
      {"CN=\"a\"b c", "\"a\"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldText(c.line, "CN=", true), c.expected) << c.line;
  EXPECT_EQ(FieldText("RX=\"1 2\"", "RX="), "\"1") << "numeric keys keep the plain rule";
}

// The filter is the bare name, but the line must have it in quotes directly after CN=, so CN=net
// does not match NET. An empty filter takes any line, even one without a name. Bytes above 127
// compare exactly: FC and DC are the two cases of one Latin-1 letter and still differ.
TEST(ConnectionFilter, ComparesAtoZWithoutCaseAndAllElseExactly) {
  struct Case {
    std::string_view line, filter;
    bool expected;
  } cases[] = {
      {"CN=\"net\" DISC=", "", true},
      {"no name DISC=", "", true},
      {"no name DISC=", "NET", false},
      {"CN=\"Net\" DISC=", "NET", true},
      {"CN=\"NET\" DISC=", "net", true},
      {"CN=net DISC=", "NET", false},
      {"CN=\"nets\" DISC=", "NET", false},
      {"CN= \"net\" DISC=", "NET", false},
      {"CN=\"my isp\" DISC=", "MY ISP", true},
      {"CN=\"M\xFCnchen\" DISC=", "M\xFCNCHEN", true},
      {"CN=\"M\xDCnchen\" DISC=", "M\xFCNCHEN", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConnectionFilter(std::string(c.filter)).Matches(c.line), c.expected) << c.line << " ~ " << c.filter;
}

// Typed in a UTF-8 locale, a name of characters up to U+00FF matches as its UTF-8 and as its
// Latin-1 bytes, with the same rule for the case of letters; any other name, and every name
// in another character set, only as typed.
TEST(ConnectionFilter, MatchesTheLatin1FormOfAUtf8Name) {
  // The bytes C3 BC are U+00FC in UTF-8, so with the flag set they also match the single byte FC.
  // The conversion covers the whole name or none of it: next to a euro sign, C3 BC no longer
  // matches FC.
  struct Case {
    std::string_view line, filter;
    bool inUtf8, elsewhere;
  } cases[] = {
      {"CN=\"M\xFCnchen\" DISC=", "M\xC3\xBCnchen", true, false},
      {"CN=\"M\xC3\xBCnchen\" DISC=", "M\xC3\xBCnchen", true, true},
      {"CN=\"m\xFCNCHEN\" DISC=", "M\xC3\xBCnchen", true, false},
      {"CN=\"M\xDCnchen\" DISC=", "M\xC3\xBCnchen", false, false},
      {"CN=\"\xA0\xFF\x80\" DISC=", "\xC2\xA0\xC3\xBF\xC2\x80", true, false},
      {"CN=\"M\xFCnchen\" DISC=", "M\xFCnchen", true, true},
      {"CN=\"\xC3\" DISC=", "\xC3", true, true},  // no UTF-8: its bytes alone
      {"CN=\"A\" DISC=", "\xC1\x81", false, false},  // an overlong A is no UTF-8
      {"CN=\"\xFC\xE2\x82\xAC\" DISC=", "\xC3\xBC\xE2\x82\xAC", false, false},  // the euro sign: beyond U+00FF
      {"CN=\"\xC3\xBC\xE2\x82\xAC\" DISC=", "\xC3\xBC\xE2\x82\xAC", true, true},
      {"CN=\"\xFC\" DISC=", "\xC3\xBC\xC3", false, false},  // a character cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConnectionFilter(std::string(c.filter), true).Matches(c.line), c.inUtf8) << c.line << " ~ " << c.filter;
    EXPECT_EQ(ConnectionFilter(std::string(c.filter), false).Matches(c.line), c.elsewhere)
        << c.line << " ~ " << c.filter << " outside UTF-8";
  }
}

// The "YYYY-MM" of the machine formats, against printf's, at the ends of four digits and beyond.
TEST(MonthNumber, TextIsPrintfsYearAndMonth) {
  // Four digits are a minimum: year 7 gives 0007-01, and 123456 keeps all six digits.
  for (int year : {0, 7, 42, 999, 1000, 2003, 9999, 10000, 123456})
    for (int month = 1; month <= 12; ++month) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%04d-%02d", year, month);
      EXPECT_EQ(MonthNumber::Of(year, month).Text(), expected) << year << " " << month;
    }
}

// A record's period: each month text exactly, four ASCII digits of a year and nothing else.
TEST(MonthNumber, FromPeriodTakesExactMonthTextsAndFourDigits) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month)
    for (const char* year : {"0000", "1997", "2003", "9999"}) {
      std::optional<MonthNumber> number = MonthNumber::FromPeriod({months[month - 1], year});
      ASSERT_TRUE(number) << months[month - 1] << " " << year;
      EXPECT_EQ(*number, MonthNumber::Of(std::stoi(year), month));
    }
  struct Row {
    std::string_view month, year;
  };
  // The bytes EE and CA are n and J with the top bit set, so a check that dropped that bit would
  // take both texts for Jan. The text with a zero byte needs its length given, as a view of the
  // bare literal would end before the zero. The years with a sign or a blank are four characters
  // long, so their length alone does not rule them out.
  for (const Row& row :
       {Row{"jan", "2003"}, Row{"JAN", "2003"}, Row{"Ja", "2003"}, Row{"Janu", "2003"}, Row{"", "2003"},
        Row{"Jxn", "2003"}, Row{"Ja\xee", "2003"}, Row{"\xca\x61n", "2003"}, Row{std::string_view("Ja\0", 3), "2003"},
        Row{"Jan", "203"}, Row{"Jan", "20031"}, Row{"Jan", "+003"}, Row{"Jan", " 003"}, Row{"Jan", "200x"},
        Row{"Jan", "-003"}, Row{"Jan", ""}}) {
    EXPECT_FALSE(MonthNumber::FromPeriod({row.month, row.year})) << row.month << " " << row.year;
  }
}

// The perfect hash of the month texts against a search of them, for every text of three
// bytes; and the year's four digits checked at once against one at a time, for every byte
// at every place.
TEST(MonthNumber, MonthAndYearOfTextAsOneAtATime) {
  const std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (std::uint32_t bytes = 0; bytes < (1u << 24); ++bytes) {
    const char text[3] = {static_cast<char>(bytes & 0xFF), static_cast<char>(bytes >> 8 & 0xFF),
                          static_cast<char>(bytes >> 16)};
    std::size_t at = months.find(std::string_view(text, 3));
    // Only a hit at a multiple of three is a month: "anF" is found at 1 and gives 0, "Feb" at 3
    // gives 3 / 3 + 1 = 2.
    int expected = at != std::string_view::npos && at % 3 == 0 ? static_cast<int>(at / 3) + 1 : 0;
    // An assertion that stops at the first difference, since a broken hash could otherwise report
    // millions of them.
    ASSERT_EQ(MonthNumber::MonthOfText(std::string_view(text, 3)), expected) << bytes;
  }
  for (std::string_view text : {"", "J", "Ja", "Janu", "Jan "}) EXPECT_EQ(MonthNumber::MonthOfText(text), 0) << text;
  for (std::size_t place = 0; place < 4; ++place)
    for (int byte = 0; byte < 256; ++byte) {
      std::string year = "1997";
      year[place] = static_cast<char>(byte);
      bool digits = byte >= '0' && byte <= '9';
      // std::stoi runs only when the byte is a digit: it would throw on "x997" and read "19x7" as
      // 19.
      EXPECT_EQ(MonthNumber::YearOfText(year), digits ? std::stoi(year) : -1) << testing::PrintToString(year);
    }
  // "0000" is the valid year 0, so the answer for no year has to be -1, whereas months can use 0.
  for (std::string_view text : {"", "199", "19970", "0000", "9999"})
    EXPECT_EQ(MonthNumber::YearOfText(text), text.size() == 4 ? std::stoi(std::string(text)) : -1) << text;
}

// The day of a day text as the calendar has it (DayOf), in years that are leap years and
// years that are not, at the ends of the months and beyond.
TEST(MonthNumber, DayOfTextAsTheCalendar) {
  // Texts that are not two plain digits. The byte B1 is the digit 1 with its top bit set, and its
  // literal is split because the hex escape would otherwise take in the 1 after it.
  std::vector<std::string> days = {"",
                                   "1",
                                   "001",
                                   "+1",
                                   " 1",
                                   "1 ",
                                   "0x",
                                   "\xb1"
                                   "1",
                                   "-1"};
  for (int day = 0; day < 100; ++day)
    days.push_back({static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)});
  // 1900 and 2100 divide by 4 and by 100 but not by 400, so they have no February 29; 400 and 2000
  // have one.
  for (int year : {0, 1, 4, 100, 400, 1900, 1996, 1997, 2000, 2003, 2004, 2100, 9999})
    for (int month = 1; month <= 12; ++month)
      for (const std::string& day : days) {
        std::optional<std::chrono::year_month_day> date = MonthNumber::Of(year, month).DayOf(day);
        int expected = date ? static_cast<int>(static_cast<unsigned>(date->day())) : 0;
        EXPECT_EQ(MonthNumber::DayOfText(day, year, month), expected) << year << " " << month << " " << day;
      }
  // Month 0 is what MonthOfText gives for a text that is no month, so handing it on must give no
  // day either.
  EXPECT_EQ(MonthNumber::DayOfText("01", 2003, 0), 0);
  EXPECT_EQ(MonthNumber::DayOfText("01", 2003, 13), 0);
}

// The backquote and the opening brace are the ASCII neighbours of a and z, so a range too wide by
// one at either end would change them.
TEST(ToUpperAscii, MapsOnlyAtoZ) {
  EXPECT_EQ(ToUpperAscii("az AZ 09 \xE4\xFC{}`"), "AZ AZ 09 \xE4\xFC{}`");
  EXPECT_EQ(ToUpperAscii(""), "");
}

// The month takes three bytes at offset 5, the day two at 9 and the year four at 21, whatever they
// hold, zero bytes included. A line that ends inside a column gives the part it has, and one that
// ends before it gives the empty text: "Sun, Jun 29 23:59:59 20" has the year "20".
TEST(ReadLinePeriod, CutsFixedColumnsOfAnyLine) {
  struct Case {
    // Rows that name no day expect 29, so a line too short for one has to say so.
    std::string_view line, month, year, day = "29";
  } cases[] = {
      {kLine, "Jun", "2003"},
      {"Sun, Ju", "Ju", "", ""},
      {"DISC=", "", "", ""},
      {"Sun, Jun 29 23:59:59 20", "Jun", "20"},
      {"Sun,", "", "", ""},
      {"Sun, J", "J", "", ""},
      {"Sun, Jun 29 23:59:59 2", "Jun", "2"},
      {"Sun, Jun 2", "Jun", "", "2"},
      {"Sun, Jun  7 23:59:59 2003", "Jun", "2003", " 7"},
      {std::string_view("Sun, \0un 29 23:59:59 \0"
                        "003 x",
                        27),
       std::string_view("\0un", 3),
       std::string_view("\0"
                        "003",
                        4)},
  };
  for (const auto& c : cases) {
    LinePeriod period = ReadLinePeriod(c.line);
    EXPECT_EQ(period.Month, c.month) << c.line;
    EXPECT_EQ(period.Year, c.year) << c.line;
    EXPECT_EQ(period.Day, c.day) << c.line;
  }
}

// A key has to tell the length of a text as well as its bytes: "Ju" and "Ju" with a zero byte
// after it are different periods, and so are the days "7", "07" and " 7".
TEST(KeyOf, EqualKeysExactlyForEqualTexts) {
  using namespace std::string_view_literals;
  const LinePeriod periods[] = {
      {"Jun", "2003"},
      {"Jun", "2004"},
      {"Jul", "2003"},
      {"Ju", "2003"},
      {"Ju\0"sv, "2003"},
      {"", ""},
      {"\0"sv, ""},
      {"", "\0"sv},
      {"Jun", "200"},
      {"Jun", "2003"},
      {"Jun", "2003", "07"},
      {"Jun", "2003", "7"},
      {"Jun", "2003", "7\0"sv},
      {"Jun", "2003", " 7"},
  };
  for (const auto& a : periods) {
    char month[4], year[4];
    EXPECT_EQ(UnpackedText(KeyOf(a).Month, month), a.Month) << "the texts come back from the key";
    EXPECT_EQ(UnpackedText(KeyOf(a).Year, year), a.Year);
    // The month's buffer can serve again here because the comparison that used it is over.
    EXPECT_EQ(UnpackedText(KeyOf(a).Day, month), a.Day);
  }
  for (const auto& a : periods)
    for (const auto& b : periods) {
      EXPECT_EQ(KeyOf(a).Month == KeyOf(b).Month, a.Month == b.Month) << a.Month << " ~ " << b.Month;
      EXPECT_EQ(KeyOf(a).Year == KeyOf(b).Year, a.Year == b.Year) << a.Year << " ~ " << b.Year;
      EXPECT_EQ(KeyOf(a).Day == KeyOf(b).Day, a.Day == b.Day) << a.Day << " ~ " << b.Day;
    }
}

TEST(LinePeriodKey, IsTheKeyOfTheLinesPeriodAtEveryLength) {
  std::mt19937 random(25);
  for (int round = 0; round < 2000; ++round) {
    // The period's columns end at byte 25, so lengths from 0 to 39 cut the line before, inside and
    // after each of them.
    std::string line(random() % 40, ' ');
    for (char& c : line) c = static_cast<char>(random());
    EXPECT_TRUE(LinePeriodKey(line) == KeyOf(ReadLinePeriod(line))) << line.size();
  }
}

// A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Integers must not pass through a
// double, which would turn 9223372036854775807 into 2^63. A missing key and an empty value both
// count as 0.
TEST(FieldNumber, RoundsHalvesToEvenAndKeepsIntegersExact) {
  struct Case {
    std::string_view line, decimalChar;
    std::int64_t expected;
  } cases[] = {
      {"RX=12.7", ".", 13},
      {"RX=2.5", ".", 2},
      {"RX=3.5", ".", 4},
      {"RX=-2.5", ".", -2},
      {"RX=0.5", ".", 0},
      {"RX=12,7", ",", 13},
      {"RX=-5", ".", -5},
      {"RX= 5", ".", 5},
      {"RX=", ".", 0},
      {"none", ".", 0},
      {"RX=1e3", ".", 1000},
      {"RX=9223372036854775807", ".", INT64_MAX},
      {"RX=-9223372036854775808", ".", INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldNumber(c.line, "RX=", c.decimalChar), c.expected) << c.line;
}

TEST(FieldNumber, ReadsEveryLengthOfDigitsExactlyWhereverTheValueEnds) {
  const std::string digits = "9223372036854775807";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    // A prefix of the largest 64-bit value fits at every length and with either sign, so
    // std::stoll does not throw.
    std::string value = digits.substr(0, length);
    for (std::string_view sign : {"", "-", "+"}) {
      std::int64_t expected = std::stoll(std::string(sign) + value);
      // The value ends the line or has one, two or five bytes after it, so a reader taking several
      // bytes at once meets the line's end at different distances.
      for (std::string_view after : {"", " TX=1", "  ", " "}) {
        std::string line = "RX=" + std::string(sign) + value + std::string(after);
        EXPECT_EQ(FieldNumber(line, "RX=", "."), expected) << line;
      }
    }
  }
}

// Text that is no number is an EConvertError quoting the value as FieldText cuts it, so "RX=  5"
// complains of a single blank. A number that does not fit in 64 bits is an EInvalidOp:
// 9223372036854775808 is one more than the largest value accepted above.
TEST(FieldNumber, FailsWithTheNamedFailure) {
  struct Case {
    std::string_view line, decimalChar;
    FailureClass failureClass;
    std::string_view message;
  } cases[] = {
      {"RX=1x", ".", FailureClass::EConvertError, "'1x' is not a valid floating point value"},
      {"RX=  5", ".", FailureClass::EConvertError, "' ' is not a valid floating point value"},
      {"RX= TX=3", ".", FailureClass::EConvertError, "' TX=3' is not a valid floating point value"},
      {"RX=12.7", ",", FailureClass::EConvertError, "'12.7' is not a valid floating point value"},
      {"RX=1,234", ".", FailureClass::EConvertError, "'1,234' is not a valid floating point value"},
      {"RX=5\t", ".", FailureClass::EConvertError, "'5\t' is not a valid floating point value"},
      {"RX=9223372036854775808", ".", FailureClass::EInvalidOp, "Invalid floating point operation"},
      {"RX=-9223372036854775809", ".", FailureClass::EInvalidOp, "Invalid floating point operation"},
      {"RX=1e4000", ".", FailureClass::EInvalidOp, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    try {
      FieldNumber(c.line, "RX=", c.decimalChar);
      ADD_FAILURE() << c.line << " was accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Class, c.failureClass) << c.line;
      EXPECT_EQ(failure.Message, c.message) << c.line;
      EXPECT_EQ(failure.Line, 0) << c.line << ": the run ties it to the record's file and line";
    }
  }
}

TEST(ReadLineCounters, ReadsTheFourKeysInOrderAndStopsAtTheFirstFailure) {
  TrafficTotals counters = ReadLineCounters(kLine, ".");
  EXPECT_EQ(counters.Received, 1200);
  EXPECT_EQ(counters.Sent, 300);
  EXPECT_EQ(counters.Seconds, 61);
  EXPECT_EQ(counters.Errors, 2);
  TrafficTotals empty = ReadLineCounters("DISC=", ".");
  EXPECT_EQ(empty.Received + empty.Sent + empty.Seconds + empty.Errors, 0);
  try {
    ReadLineCounters("ERR=bad TX=worse", ".");
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Message, "'worse' is not a valid floating point value") << "TX= is read before ERR=";
  }
}

// The counters read together against each key read alone, as FieldNumber reads it: every
// length of digits, signs, fractions, exponents, blanks, CRs, keys missing or out of order,
// values that end the line or stand within eight bytes of its end.
TEST(ReadLineCounters, ReadsWhatEachKeyReadAloneGives) {
  // Turns either outcome into one text, the four counters or the failure's message, so that a
  // single comparison covers both and also shows which value failed first.
  auto read = [](auto readValues) -> std::string {
    try {
      TrafficTotals t = readValues();
      return std::to_string(t.Received) + "/" + std::to_string(t.Sent) + "/" + std::to_string(t.Seconds) + "/" +
             std::to_string(t.Errors);
    } catch (const Failure& failure) {
      return failure.Message;
    }
  };
  const std::string digits = "12345678901234567890";
  std::vector<std::string> values = {"0", "-1", "+7", "1.5", "2,5", "1e3", "", "x", "7\r", "007", " 5"};
  // The 19-digit prefix still fits in 64 bits and the 20-digit one does not, so lines that fail
  // for their size come up too.
  for (std::size_t length = 1; length <= digits.size(); ++length) values.push_back(digits.substr(0, length));
  const std::string_view keys[] = {"RX=", "TX=", "TT=", "ERR="};
  std::mt19937 random(2003);
  for (int round = 0; round < 20000; ++round) {
    std::string line = round % 2 ? "Sun, Jun 29 23:59:59 2003 CN=\"net\" DISC=0x3490 " : "DISC=";
    std::size_t order[] = {0, 1, 2, 3};
    // Every third line may have its keys in another order, which a reader that expects each key
    // right after the last must still get right.
    if (round % 3 == 0) std::shuffle(std::begin(order), std::end(order), random);
    for (std::size_t k : order) {
      if (random() % 16 == 0) continue;  // a key missing
      // The usual value most of the time, so that lines of four short counters come often.
      std::string value = random() % 3 ? std::to_string(random() % 10000000) : values[random() % values.size()];
      line += std::string(keys[k]) + value + (random() % 8 ? " " : "  ");
    }
    if (random() % 2) line += "CH=1 CAUSE=0x3490";
    line.resize(line.size() - random() % 12);  // values at or near the line's end
    if (random() % 8 == 0) line += '\r';
    std::string expected = read([&] {
      TrafficTotals t;
      // These calls keep to the order RX=, TX=, TT=, ERR= of ReadLineCounters. When two values of
      // a line are bad, the first one read gives the message, so another order here would expect
      // the wrong one.
      t.Received = FieldNumber(line, "RX=", ".");
      t.Sent = FieldNumber(line, "TX=", ".");
      t.Seconds = FieldNumber(line, "TT=", ".");
      t.Errors = FieldNumber(line, "ERR=", ".");
      return t;
    });
    EXPECT_EQ(read([&] { return ReadLineCounters(line, "."); }), expected) << line;
  }
}

}  // namespace
}  // namespace zevranto
