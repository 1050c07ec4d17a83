// The tariff file's settings, the validity of time stamps and the cost of a call, against
// the C library's calendar as the oracle of weekdays and starts.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "records/tariff.h"
#include "reference/plain_costs.h"
#include "test_support.h"

namespace zevranto {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  std::int64_t line;  // of the error; 0: none
  std::string message;
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// ParseCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class TariffFile : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TariffFile, ReportsTheLineAndWhatIsWrong) {
  const ParseCase& c = GetParam();
  TerminalQuoter quoter;
  Tariff tariff;
  std::optional<TariffError> error = ParseTariff(c.text, quoter, tariff);
  if (c.line == 0) {
    EXPECT_FALSE(error) << error->Line << ": " << error->Message;
    return;
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Line, c.line);
  EXPECT_EQ(error->Message, c.message);
}

// The end of the message that the price and fee settings share. The bound is inclusive: unit-price
// takes 1000000000, while minute-price refuses 1000000000.0001. limit-cost has its own wording,
// with 2 decimals.
constexpr const char* kAmount = " (digits with up to 4 decimals, at most 1000000000)";

std::vector<ParseCase> ParseCases() {
  return {
      {"empty file", "", 0, ""},
      {"blank lines comments CR LF and tabs", "\n# plan\r\n\t call-price\t=\t0.06 # per call\r\n   \n", 0, ""},
      {"every setting",
       "currency = EUR\ncall-price = 0\nunit-seconds = 86400\nunit-price = 1000000000\n"
       "zone = Mon-Fri 09:00-18:00 90 0.0600\nzone = Sat-Mon,Wed 18:00-09:00 1 9.9999\nmonthly-fee = 9.95\n"
       "included-minutes = 9223372036854775807\nminute-price = 0.01\nincluded-mbyte = 0\nmbyte-price = 12\n"
       "limit-minutes = 1\nlimit-mbyte = 9223372036854775807\nlimit-cost = 0.01\n",
       0, ""},
      {"no LF at the end", "unit-price = 0.5", 0, ""},
      {"no equals sign", "\n\ncall-price 0.06\n", 3, "expected NAME = VALUE, not 'call-price 0.06'"},
      {"unknown name", "Call-Price = 1\n", 1, "unknown setting 'Call-Price'"},
      {"repeated name", "unit-price = 1\nunit-price = 2\n", 2, "repeated setting 'unit-price'"},
      {"empty value", "currency =   # none\n", 1, "no value for currency"},
      {"amount with a sign", "call-price = -1\n", 1, std::string("invalid value '-1' for call-price") + kAmount},
      {"amount without digits before the point", "call-price = .5\n", 1,
       std::string("invalid value '.5' for call-price") + kAmount},
      {"amount without digits after the point", "call-price = 5.\n", 1,
       std::string("invalid value '5.' for call-price") + kAmount},
      {"amount with five decimals", "unit-price = 0.00001\n", 1,
       std::string("invalid value '0.00001' for unit-price") + kAmount},
      {"amount with grouping", "monthly-fee = 1,000\n", 1,
       std::string("invalid value '1,000' for monthly-fee") + kAmount},
      {"amount above the largest", "minute-price = 1000000000.0001\n", 1,
       std::string("invalid value '1000000000.0001' for minute-price") + kAmount},
      {"amount of many digits", "minute-price = 99999999999999999999999\n", 1,
       std::string("invalid value '99999999999999999999999' for minute-price") + kAmount},
      {"a stray CR in a value", "call-price = 1\r2\n", 1,
       std::string("invalid value '1\\x0d2' for call-price") + kAmount},
      {"a CR before the end of the file", "call-price = 1\r", 1,
       std::string("invalid value '1\\x0d' for call-price") + kAmount},
      {"unit-seconds of 0", "unit-seconds = 0\n", 1, "invalid value '0' for unit-seconds (1 to 86400)"},
      {"unit-seconds beyond a day", "unit-seconds = 86401\n", 1, "invalid value '86401' for unit-seconds (1 to 86400)"},
      {"currency too long", "currency = ABCDEFGHI\n", 1,
       "invalid value 'ABCDEFGHI' for currency (1 to 8 bytes of UTF-8, no blank or control character)"},
      {"currency with a blank", "currency = US D\n", 1,
       "invalid value 'US D' for currency (1 to 8 bytes of UTF-8, no blank or control character)"},
      {"currency beyond ASCII", "currency = \xA4\n", 1,
       "invalid value '\\xa4' for currency (1 to 8 bytes of UTF-8, no blank or control character)"},
      {"included minutes beyond 63 bits", "included-minutes = 9223372036854775808\n", 1,
       "invalid value '9223372036854775808' for included-minutes (a whole number)"},
      {"a limit of 0", "limit-minutes = 0\n", 1, "invalid value '0' for limit-minutes (a whole number of at least 1)"},
      {"a cost limit with three decimals", "limit-cost = 1.001\n", 1,
       "invalid value '1.001' for limit-cost (at least 0.01, with up to 2 decimals)"},
      {"a cost limit of 0", "limit-cost = 0.00\n", 1,
       "invalid value '0.00' for limit-cost (at least 0.01, with up to 2 decimals)"},
  };
}
// Inside zevranto, testing:: means zevranto::testing, so gtest's own namespace needs the leading
// ::. The case names contain blanks, which gtest does not accept in a test name, hence the pass
// through TestName.
INSTANTIATE_TEST_SUITE_P(Settings, TariffFile, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) { return testing::TestName(info.param.name); });

// A zone's value: the days, the span, the unit, its price.
std::vector<ParseCase> ZoneCases() {
  // The value goes into the expected message as it is, so a bad value must not hold bytes that the
  // quoter would escape.
  auto bad = [](const char* name, std::string value) {
    return ParseCase{name, "zone = " + value + "\n", 1,
                     "invalid value '" + value + "' for zone (DAYS HH:MM-HH:MM UNIT-SECONDS UNIT-PRICE)"};
  };
  // The value may carry a line break of its own: the repeated zone adds a second line this way,
  // and shows that zone may come more than once while unit-price may not.
  auto good = [](const char* name, std::string value) { return ParseCase{name, "zone = " + value + "\n", 0, ""}; };
  // A span may end at 24:00 but not start there, and its end may lie before its start, as in
  // 23:59-00:00; only equal times are refused. Day ranges wrap likewise: Sat-Mon is three days.
  return {
      good("a day", "Sun 00:00-24:00 60 0"),
      good("a range that wraps", "Sat-Mon 08:00-08:01 60 0"),
      good("a list with blanks apart", "Mon,Wed-Thu,Sun  \t 23:59-00:00   60 0.0001"),
      good("a repeated zone", "Mon 09:00-10:00 60 1\nzone = Mon 10:00-11:00 60 2"),
      bad("a day name in capitals", "MON 09:00-18:00 60 1"),
      bad("a blank inside the days", "Mon, Tue 09:00-18:00 60 1"),
      bad("an empty item", "Mon,,Tue 09:00-18:00 60 1"),
      bad("a list that ends with a comma", "Mon, 09:00-18:00 60 1"),
      bad("an end equal to the start", "Mon 09:00-09:00 60 1"),
      bad("a start of 24:00", "Mon 24:00-09:00 60 1"),
      bad("a time of one digit", "Mon 9:00-18:00 60 1"),
      bad("minutes of 60", "Mon 09:60-18:00 60 1"),
      bad("an end after 24:00", "Mon 09:00-24:01 60 1"),
      bad("three fields", "Mon 09:00-18:00 60"),
      bad("five fields", "Mon 09:00-18:00 60 1 2"),
      bad("a unit of 0 seconds", "Mon 09:00-18:00 0 1"),
      bad("a price with a sign", "Mon 09:00-18:00 60 +1"),
  };
}
INSTANTIATE_TEST_SUITE_P(Zones, TariffFile, ::testing::ValuesIn(ZoneCases()),
                         [](const auto& info) { return testing::TestName(info.param.name); });

// A currency is 1 to 8 bytes of UTF-8 without a blank or a control character.
struct CurrencyCase {
  const char* name;
  std::string value;
  bool valid;
};

void PrintTo(const CurrencyCase& c, std::ostream* out) { *out << c.name; }

class Currencies : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(Currencies, AreUtf8WithoutBlanksOrControlCharacters) {
  const CurrencyCase& c = GetParam();
  TerminalQuoter quoter;
  Tariff tariff;
  std::optional<TariffError> error = ParseTariff("currency = " + c.value + "\n", quoter, tariff);
  if (c.valid) {
    EXPECT_FALSE(error) << error->Message;
    EXPECT_EQ(tariff.Currency, c.value);
    return;
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Line, 1);
  // The expected text is built with the same quoter, so these cases test which values are refused
  // and not how bytes are escaped; the \xa4 case in ParseCases spells out an escape.
  EXPECT_EQ(error->Message, "invalid value '" + quoter.Quoted(c.value) +
                                "' for currency (1 to 8 bytes of UTF-8, no blank or control character)");
}

// The limit counts bytes, not characters: two wide characters of 3 bytes each and two letters make
// 8 and pass, while three euro signs make 9 and fail.
INSTANTIATE_TEST_SUITE_P(Settings, Currencies,
                         ::testing::ValuesIn(std::vector<CurrencyCase>{
                             {"a euro sign", "\u20AC", true},
                             {"eight bytes of wide characters and ASCII", "\u5186\u5186ab", true},
                             {"a character of four bytes", "\U0001F4B6", true},
                             {"a combining accent", "e\u0301", true},
                             {"nine bytes", "\u20AC\u20AC\u20AC", false},
                             {"a no-break space", "a\u00A0b", false},
                             {"an ideographic space", "\u3000x", false},
                             {"a C1 control character", "x\u0085", false},
                             {"DEL", "x\x7F", false},
                             {"a Latin-1 byte", "\xE4", false},
                             {"an overlong slash", "\xC0\xAF", false},
                             {"an overlong of three bytes", "\xE0\x80\xAF", false},
                             {"a surrogate", "\xED\xA0\x80", false},
                             {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
                             {"a character cut short", "x\xE2\x82", false},
                             {"a lone continuation byte", "\x82x", false},
                         }),
                         [](const auto& info) { return testing::TestName(info.param.name); });

// Some editors begin a UTF-8 file with a byte-order mark: it is passed over, once, there.
TEST(TariffFile, PassesOverAByteOrderMarkAtItsBeginning) {
  TerminalQuoter quoter;
  Tariff tariff;
  std::optional<TariffError> error = ParseTariff("\xEF\xBB\xBFunit-price = 0.5\ncurrency = \u20AC\n", quoter, tariff);
  ASSERT_FALSE(error) << error->Line << ": " << error->Message;
  EXPECT_EQ(tariff.UnitPrice, 5000);
  EXPECT_EQ(tariff.Currency, "\u20AC");
  EXPECT_FALSE(ParseTariff("\xEF\xBB\xBF", quoter, tariff));
  error = ParseTariff("\xEF\xBB\xBF\xEF\xBB\xBFunit-price = 0.5\n", quoter, tariff);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Line, 1);
  // The literal is split after the mark because the c of call-price is a hex digit and would be
  // read as part of the \xBF escape.
  error = ParseTariff(
      "unit-price = 0.5\n\xEF\xBB\xBF"
      "call-price = 1\n",
      quoter, tariff);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Line, 2);
}

TEST(TariffFile, KeepsEverySettingExactly) {
  TerminalQuoter quoter;
  Tariff tariff;
  ASSERT_FALSE(
      ParseTariff("currency=EUR\ncall-price=0.0149\nunit-price=1000000000\nzone=Fri-Mon 18:00-09:00 90 "
                  "0.06\nmonthly-fee=12\nlimit-cost=25.5\n",
                  quoter, tariff));
  EXPECT_EQ(tariff.Currency, "EUR");
  // Money counts ten-thousandths: 0.0149 becomes 149 and the largest price, 1000000000, becomes
  // 10^13, so amounts with 4 decimals need no rounding.
  EXPECT_EQ(tariff.CallPrice, 149);
  EXPECT_EQ(tariff.UnitPrice, 10000000000000);
  // The text does not set unit-seconds, so this is the default.
  EXPECT_EQ(tariff.UnitSeconds, 60);
  ASSERT_EQ(tariff.Zones.size(), 1u);
  // Bit 0 is Monday and bit 6 Sunday, so Fri-Mon wraps round the week and sets bits 4, 5, 6 and 0.
  EXPECT_EQ(tariff.Zones[0].Days, 0b1110001u);  // Fri, Sat, Sun, Mon
  // Times are minutes after midnight: 18:00 is 1080 and 09:00 is 540. A To below From means a span
  // that goes on into the next day.
  EXPECT_EQ(tariff.Zones[0].From, 18 * 60);
  EXPECT_EQ(tariff.Zones[0].To, 9 * 60);
  EXPECT_EQ(tariff.Zones[0].UnitSeconds, 90);
  EXPECT_EQ(tariff.Zones[0].UnitPrice, 600);
  EXPECT_EQ(tariff.MonthlyFee, 120000);
  EXPECT_EQ(tariff.LimitCost, 255000);
  EXPECT_FALSE(tariff.LimitMinutes);
}

struct StampCase {
  const char* name;
  const char* stamp;
  bool valid;
};

void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

class StampTimes : public ::testing::TestWithParam<StampCase> {};

// The program's reading of the stamp and its day against the C library's calendar.
TEST_P(StampTimes, AreValidOnlyWhereTheCalendarHasThem) {
  const StampCase& c = GetParam();
  std::string line = std::string(c.stamp) + " CN=\"net\" DISC=0 TT=1";
  std::optional<StampTime> stamp = ReadStampTime(line);
  std::optional<std::time_t> oracle = testing::PlainStamp(line);
  // Both readings are held against the table's verdict and not only against each other, so an
  // error common to both would still show.
  EXPECT_EQ(stamp.has_value(), c.valid);
  EXPECT_EQ(oracle.has_value(), c.valid);
  if (stamp && oracle) {
    // Day counts whole days from the start of time_t and Second is the time within the day:
    // 23:04:13 is 82800 + 240 + 13 = 83053.
    EXPECT_EQ(stamp->Day * 86400 + stamp->Second, *oracle);
  }
}

// The February cases walk through the leap-year rule: 2004 divides by 4, 1900 by 100 but not by
// 400, 2000 by 400.
INSTANTIATE_TEST_SUITE_P(Stamps, StampTimes,
                         ::testing::ValuesIn(std::vector<StampCase>{
                             {"a plain one", "Sat, Apr 26 23:04:13 2003", true},
                             {"the weekday text is never read", "Xyz, Apr 26 23:04:13 2003", true},
                             {"29 February of a leap year", "Sun, Feb 29 00:00:00 2004", true},
                             {"29 February of 2000", "Tue, Feb 29 12:00:00 2000", true},
                             {"29 February of 1900", "Thu, Feb 29 12:00:00 1900", false},
                             {"29 February of 2003", "Sat, Feb 29 12:00:00 2003", false},
                             {"31 April", "Thu, Apr 31 12:00:00 2003", false},
                             {"day 00", "Thu, Apr 00 12:00:00 2003", false},
                             {"a day with a blank", "Sun, Apr  6 12:00:00 2003", false},
                             {"hour 24", "Sun, Apr 06 24:00:00 2003", false},
                             {"second 60", "Sun, Apr 06 23:59:60 2003", false},
                             {"a month in capitals", "Sun, APR 06 12:00:00 2003", false},
                             {"a year of three digits", "Sun, Apr 06 12:00:00 203", false},
                             {"the year 0000", "Sat, Jan 01 00:00:00 0000", true},
                             {"the year 9999", "Fri, Dec 31 23:59:59 9999", true},
                         }),
                         [](const auto& info) { return testing::TestName(info.param.name); });

// A call is given by the stamp of its end and its length in seconds. The cost is in
// ten-thousandths and includes the 500 of the call price.
struct CallCase {
  const char* name;
  const char* stamp;
  std::int64_t seconds;
  Money cost;
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class CallCosts : public ::testing::TestWithParam<CallCase> {};

// Weekdays 09:00-18:00 in units of 90 s at 0.06, weekend nights 22:00-06:00 at 0.01 per
// 240 s, otherwise 0.0149 a minute; 0.05 a call.
Tariff ZonedTariff() {
  TerminalQuoter quoter;
  Tariff tariff;
  // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
  // function that returns a Tariff. The third zone takes all of Monday at 1 a second; where it
  // overlaps the first, their order decides.
  EXPECT_FALSE(
      ParseTariff("call-price = 0.05\nunit-price = 0.0149\nzone = Mon-Fri 09:00-18:00 90 0.06\n"
                  "zone = Sat-Sun 22:00-06:00 240 0.01\nzone = Mon 00:00-24:00 1 1\n",
                  quoter, tariff));
  return tariff;
}

TEST_P(CallCosts, FollowTheZoneOfTheStart) {
  const CallCase& c = GetParam();
  Tariff tariff = ZonedTariff();
  std::string line = std::string(c.stamp) + " CN=\"net\" DISC=0";
  EXPECT_EQ(CallCost(tariff, line, c.seconds), c.cost);
  EXPECT_EQ(testing::PlainCallCost(tariff, line, c.seconds), c.cost);
}

// The start is the stamp less the seconds, and its zone prices the whole call. 18:01:00 less 60 s
// is 18:00:00, outside the day zone, so one plain unit of 149. A night belongs to the day on which
// it begins: Monday 00:05 less 600 s is Sunday 23:55, and 600 s make 3 begun units of 240 s, 300.
// Zero or negative seconds cost only the call price.
INSTANTIATE_TEST_SUITE_P(
    Zones, CallCosts,
    ::testing::ValuesIn(std::vector<CallCase>{
        {"a weekday in the day zone", "Wed, Apr 23 12:00:00 2003", 90, 500 + 600},
        {"one second more begins a unit", "Wed, Apr 23 12:00:00 2003", 91, 500 + 2 * 600},
        {"the end of the zone is excluded", "Wed, Apr 23 18:01:00 2003", 60, 500 + 149},
        {"its start is included", "Wed, Apr 23 09:01:00 2003", 60, 500 + 600},
        {"a start before the zone counts, not the stamp", "Wed, Apr 23 09:00:30 2003", 60, 500 + 149},
        {"a weekend night after midnight", "Sun, Apr 27 05:59:00 2003", 240, 500 + 100},
        {"a weekend night before midnight", "Sat, Apr 26 23:00:00 2003", 241, 500 + 200},
        {"Friday night is not Saturday's", "Sat, Apr 26 00:10:00 2003", 1200, 500 + 20 * 149},
        {"a start on the day before, a Sunday night", "Mon, Apr 28 00:05:00 2003", 600, 500 + 3 * 100},
        {"the first zone that holds the start wins", "Mon, Apr 28 12:00:00 2003", 7, 500 + 600},
        {"Monday evening", "Mon, Apr 28 20:00:00 2003", 7, 500 + 7 * 10000},
        {"a start in the month before, a Friday", "Sat, Mar 01 00:30:00 2003", 3600, 500 + 60 * 149},
        {"a start in the leap day, a Sunday", "Mon, Mar 01 00:30:00 2004", 3600, 500 + 15 * 100},
        {"TT of 0", "Mon, Apr 28 12:00:00 2003", 0, 500},
        {"a negative TT", "Mon, Apr 28 12:00:00 2003", -100, 500},
        {"an invalid stamp takes the plain price", "Mon, Apr 28 12:00:60 2003", 60, 500 + 149},
        {"a day that the month lacks", "Wed, Apr 31 12:00:00 2003", 90, 500 + 2 * 149},
        {"no stamp at all", "DISC", 61, 500 + 2 * 149},
        {"a start days back", "Wed, Apr 30 12:00:00 2003", 2 * 86400, 500 + 1920 * 600},
        {"a start a week back", "Mon, Apr 28 00:00:00 2003", 7 * 86400 + 1, 500 + 2521 * 100},
    }),
    [](const auto& info) { return testing::TestName(info.param.name); });

// The largest amounts give exact costs up to the edge of the range, and fail beyond it.
TEST(CallCost, IsExactToTheTenThousandthUpToTheRangeAndFailsBeyond) {
  Tariff tariff;
  tariff.CallPrice = 1000000000 * kMoneyUnit;
  tariff.UnitSeconds = 1;
  tariff.UnitPrice = 1000000000 * kMoneyUnit;
  // The number of one-second units that still fit once the call price is taken off. The division
  // rounds down, so one unit more passes the range and must bring a Failure, not a wrapped sum.
  std::int64_t most = (INT64_MAX - tariff.CallPrice) / tariff.UnitPrice;
  EXPECT_EQ(CallCost(tariff, "", most), tariff.CallPrice + most * tariff.UnitPrice);
  EXPECT_THROW(CallCost(tariff, "", most + 1), Failure);
  EXPECT_THROW(CallCost(tariff, "", INT64_MAX), Failure);
  tariff.UnitPrice = 1;
  tariff.CallPrice = 0;
  EXPECT_EQ(CallCost(tariff, "", INT64_MAX), INT64_MAX);
  tariff.UnitSeconds = 86400;
  // INT64_MAX is odd and so no multiple of 86400: the remainder begins one more unit. Rounding up
  // by first adding 86399 to the seconds would overflow here.
  EXPECT_EQ(CallCost(tariff, "", INT64_MAX), INT64_MAX / 86400 + 1);
}

// Random stamps, seconds and zones: the program's cost is the plain one.
TEST(CallCost, AgreesWithThePlainReckoningOnRandomCalls) {
  // The seed is fixed, so a build draws the same calls on each run and a failure can be repeated.
  std::mt19937_64 random(42);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int round = 0; round < 200000; ++round) {
    Tariff tariff;
    tariff.CallPrice = static_cast<Money>(random() % 1000);
    tariff.UnitSeconds = 1 + static_cast<std::int64_t>(random() % 600);
    tariff.UnitPrice = static_cast<Money>(random() % 1000);
    for (unsigned zones = random() % 4; zones > 0; --zones) {
      // The zone bypasses the parser, so the draws keep its rules themselves: 1 to 127 sets at
      // least one of the seven day bits, and the start is at most 1439, which is 23:59.
      TariffZone zone{1 + static_cast<unsigned>(random() % 127), static_cast<int>(random() % 1440), 0,
                      1 + static_cast<std::int64_t>(random() % 86400), static_cast<Money>(random() % 100000)};
      // The end may be 1440, which is 24:00. It is drawn again while it equals the start, a span
      // that the parser refuses.
      do zone.To = static_cast<int>(random() % 1441);
      while (zone.To == zone.From);
      tariff.Zones.push_back(zone);
    }
    char stamp[64];
    // The day runs from 0 to 31, so some stamps name a day that does not exist and take the plain
    // price. The longest text has 25 characters.
    std::snprintf(stamp, sizeof stamp, "Xxx, %s %02u %02u:%02u:%02u %04u", months[random() % 12],
                  static_cast<unsigned>(random() % 32), static_cast<unsigned>(random() % 24),
                  static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 10000));
    std::int64_t scales[] = {120, 86400 * 3, 86400LL * 400, 1000000000000000};
    // The scales reach from about a minute to 10^15 seconds, so starts fall on the same day, days
    // back or far before the year 0. Taking off 60 also brings 0 and negative seconds.
    std::int64_t seconds = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(scales[random() % 4])) - 60;
    std::string line = std::string(stamp) + " DISC=0";
    // Beyond the range both fail.
    auto cost = [&](auto reckon) -> std::optional<Money> {
      // A Failure becomes an empty optional, so both outcomes compare as one value. It can occur:
      // 10^15 seconds in units of 1 s at 99999 would come to about 10^20, beyond 63 bits.
      try {
        return reckon(tariff, line, seconds);
      } catch (const Failure&) {
        return std::nullopt;
      }
    };
    // Two empty results are equal, while a failure on one side only is a mismatch. ASSERT stops at
    // the first round that differs.
    ASSERT_EQ(cost(CallCost), cost(testing::PlainCallCost)) << line << " TT=" << seconds;
  }
}

}  // namespace
}  // namespace zevranto
