// --check: the month's figures against the tariff's limits, at a clock set by faketime
// (the program reads the real clock; nothing in it is there for the tests).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_case.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::Disc;
using testing::kCfg;

// May 2003: 210 minutes, 20 MByte; calls of 1.55, 1.55 and 0.209 (Other's) and the fee of
// 9.95 cost 13.259. A bad field in April is never read for May.
const std::string kLog = Disc("Wed, Apr 30 23:00:00 2003", "net", "RX=bad TT=60000") +
                         Disc("Thu, May 01 10:00:00 2003", "net", "RX=10485760 TT=6000") +
                         "Thu, May 01 11:00:00 2003 CN=\"net\" CONNECT 64000\r\n" +
                         Disc("Fri, May 02 10:00:00 2003", "net", "RX=10485760 TT=6000") +
                         Disc("Sat, May 03 10:00:00 2003", "Other", "TT=600");

// The plan leaves unit-seconds out, and the costs above hold with units of 60 seconds: 6000 s are
// 100 units, 0.06 + 100 * 0.0149 = 1.55. Changing a price, the fee or a limit here changes the
// expected lines of the rows that take kFiles.
const std::string kPlan =
    "currency = EUR\ncall-price = 0.06\nunit-price = 0.0149\nmonthly-fee = 9.95\n"
    "limit-minutes = 600\nlimit-mbyte = 100\nlimit-cost = 25.00\n";

const std::map<std::string, std::string> kFiles = {{"isdn.cfg", kCfg}, {"isdn.log", kLog}, {"plan", kPlan}};

// A row's clock (its last field), as faketime takes it, goes on from there: so never just
// before midnight, where a slow start, as under qemu, would pass into the next day.
using Case = testing::ProgramCase;

class Check : public ::testing::TestWithParam<Case> {};

TEST_P(Check, PrintsTheLinesAndTellsByTheExitStatus) { testing::ExpectTheRow(GetParam()); }

// The same expected bytes serve here: cutting the log into pieces and adding jobs may change
// neither a figure nor the record that an error names.
TEST_P(Check, GivesTheSameInSmallPiecesAtTwoAndFourJobs) { testing::ExpectTheRowInPieces(GetParam()); }

std::vector<Case> Cases() {
  const std::string json =
      "{\"period\":\"2003-05\",\"checks\":[{\"measure\":\"minutes\",\"value\":210,\"limit\":600,\"estimate\":420,"
      "\"over\":false},{\"measure\":\"mbyte\",\"value\":20,\"limit\":100,\"estimate\":40,\"over\":false},"
      "{\"measure\":\"cost\",\"value\":13.26,\"limit\":25.00,\"estimate\":16.57,\"over\":false}]}\n";
  // A row gives name, arguments, standard output, standard error, exit status, files, and last the
  // clock. Status 0 is within the limits, 3 over or estimated over, 1 a failed run, 2 a plan
  // without a limit. The lines come as minutes, mbyte, cost whatever the plan's order: 'tight'
  // names the cost first, and sets no currency, so its line has no EUR. For one connection the fee
  // is still charged whole: 0.209 + 9.95 = 10.159, shown as 10.16.
  return {
      // Half of May has gone by at noon of the 16th: the estimates are twice the figures.
      {"within its limits",
       {"--tariff=plan", "--check"},
       "2003-05 minutes: 210 of 600 (35%), estimate 420 (70%)\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 40 (40%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 16.57 EUR (66%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2003-05-16 12:00:00"},
      // Three days of 31: the calls' 3.309 become 34.193, with the fee once 44.143.
      {"estimated over",
       {"--check", "--tariff", "plan"},
       "2003-05 minutes: 210 of 600 (35%), estimate 2170 (362%), estimated over\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 207 (207%), estimated over\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 44.14 EUR (177%), estimated over\n",
       "",
       3,
       kFiles,
       {},
       false,
       "2003-05-04 00:00:00"},
      {"over shows no estimate",
       {"--tariff=tight", "--check"},
       "2003-05 minutes: 210 of 200 (105%), over\n"
       "2003-05 cost: 13.26 of 25.00 (53%), estimate 16.57 (66%)\n",
       "",
       3,
       {{"isdn.cfg", kCfg},
        {"isdn.log", kLog},
        {"tight",
         "call-price=0.06\nunit-price=0.0149\nmonthly-fee=9.95\n"
         "limit-cost=25\nlimit-minutes=200\n"}},
       {},
       false,
       "2003-05-16 12:00:00"},
      {"the first day of the month has no estimate",
       {"--tariff=plan", "--check"},
       "2003-05 minutes: 210 of 600 (35%)\n2003-05 mbyte: 20 of 100 (20%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2003-05-01 12:00:00"},
      {"a month that has ended is its own estimate",
       {"--tariff=plan", "--check=2003-05"},
       "2003-05 minutes: 210 of 600 (35%), estimate 210 (35%)\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 20 (20%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 13.26 EUR (53%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2026-12-25 10:00:00"},
      {"a month still to come",
       {"--tariff=plan", "--check=2003-07"},
       "2003-07 minutes: 0 of 600 (0%)\n2003-07 mbyte: 0 of 100 (0%)\n2003-07 cost: 0.00 EUR of 25.00 EUR (0%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2003-05-16 12:00:00"},
      // No call yet on 10 June: the month costs nothing so far, and its fee is expected.
      {"the current month without a call",
       {"--tariff=plan", "--check"},
       "2003-06 minutes: 0 of 600 (0%), estimate 0 (0%)\n2003-06 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-06 cost: 0.00 EUR of 25.00 EUR (0%), estimate 9.95 EUR (40%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2003-06-10 00:00:00"},
      {"one connection's records",
       {"--tariff=plan", "--check", "other"},
       "2003-05 minutes: 10 of 600 (2%), estimate 20 (3%)\n2003-05 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-05 cost: 10.16 EUR of 25.00 EUR (41%), estimate 10.37 EUR (41%)\n",
       "",
       0,
       kFiles,
       {},
       false,
       "2003-05-16 12:00:00"},
      {"a month after a blank is a connection's name",
       {"--tariff=plan", "--check", "2003-05"},
       "2003-05 minutes: 0 of 600 (0%), estimate 0 (0%)\n2003-05 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-05 cost: 0.00 EUR of 25.00 EUR (0%), estimate 9.95 EUR (40%)\n",
       "zevranto: no record of the connection '2003-05'\n",
       0,
       kFiles,
       {},
       false,
       "2003-05-16 12:00:00"},
      {"JSON", {"--tariff=plan", "--check", "--format=json"}, json, "", 0, kFiles, {}, false, "2003-05-16 12:00:00"},
      {"a bad field of the checked month writes nothing",
       {"--tariff=plan", "--check"},
       "",
       "zevranto: isdn.log:1: 'bad' is not a valid floating point value\n",
       1,
       kFiles,
       {},
       false,
       "2003-04-16 12:00:00"},
      {"no isdn.cfg",
       {"--tariff=plan", "--check", "--format=json"},
       "",
       "zevranto: isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)\n",
       1,
       {{"plan", kPlan}},
       {},
       false,
       "2003-05-16 12:00:00"},
      {"no limit to check",
       {"--tariff=plan", "--check"},
       "",
       "zevranto: plan: no limit for --check (limit-minutes, limit-mbyte or limit-cost)\n",
       2,
       {{"isdn.cfg", kCfg}, {"isdn.log", kLog}, {"plan", "unit-price = 1\n"}},
       {},
       false,
       ""}};
}
INSTANTIATE_TEST_SUITE_P(Limits, Check, ::testing::ValuesIn(Cases()), testing::ProgramCaseName);

// The extremes: figures beyond 64 bits, sums and costs at the edge of the range. Each row's
// lines, JSON and exit status are reckoned here plainly in 128 bits, from the records and
// the plan, at a clock that stands still.
__extension__ typedef __int128 Wide;
// Held as a Wide so that a sum one past it still compares as larger instead of wrapping. Reckon
// tests this upper edge only.
constexpr Wide kMax = INT64_MAX;

// One record of the log: RX, TX, TT and ERR. The errors are written to the log but Reckon does not
// read them, as no limit concerns them.
struct Call {
  Wide Seconds = 0, Received = 0, Sent = 0, Errors = 0;
};

// Amounts in ten-thousandths, the cost limit in cents; no zones.
struct Plan {
  // A unit price of 1 is 0.0001. UnitSeconds divides in Reckon, so it must stay above zero.
  Wide CallPrice = 0, UnitSeconds = 60, UnitPrice = 0, Fee = 0;
  Wide IncludedMinutes = 0, MinutePrice = 0, IncludedMByte = 0, MBytePrice = 0;
  // An empty limit leaves its setting out of the plan and its line out of the report. A limit that
  // is set must be above zero, since the percentage divides by it.
  std::optional<Wide> LimitMinutes = {}, LimitMByte = {}, LimitCost = {};
};

struct Extreme {
  const char* name;
  const char* now;  // in May 2003, or after it with --check=2003-05
  Plan plan;
  std::vector<Call> calls;
  // Must agree with now: it selects --check=2003-05 and makes the estimate the figure itself,
  // whatever day now holds.
  bool endedMonth = false;
  // Standard output and standard error one after the other; a failure leaves the first empty, so
  // one string serves for both.
  std::string lines = {};  // where given, what the oracle must say too
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Extreme.
// Without it a failed row would be shown as the raw bytes of the struct.
void PrintTo(const Extreme& c, std::ostream* out) { *out << c.name; }

// Neither std::to_string nor a standard stream takes a 128-bit integer, so the digits are taken
// from the right and put in front.
std::string Text(Wide value) {
  if (value < 0) return "-" + Text(-value);
  std::string digits;
  do digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
  while ((value /= 10) != 0);
  return digits;
}
// Four decimals, padded: 99500 gives 9.9500 and 1 gives 0.0001. The amount must not be negative,
// or the fraction would carry a sign.
std::string AmountText(Wide tenThousandths) {
  std::string fraction = Text(tenThousandths % 10000);
  return Text(tenThousandths / 10000) + "." + std::string(4 - fraction.size(), '0') + fraction;
}
std::string CentsText(Wide cents) {
  return Text(cents / 100) + "." + static_cast<char>('0' + static_cast<int>(cents % 100 / 10)) +
         static_cast<char>('0' + static_cast<int>(cents % 10));
}

// n / d to the nearest, a half away from zero; d > 0.
Wide Nearest(Wide n, Wide d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

// Zero prices are written too, so the program's own defaults for them do not matter. No currency
// is set, so the money in Reckon's lines has none.
std::string PlanText(const Plan& p) {
  std::string text = "call-price = " + AmountText(p.CallPrice) + "\nunit-seconds = " + Text(p.UnitSeconds) +
                     "\nunit-price = " + AmountText(p.UnitPrice) + "\nmonthly-fee = " + AmountText(p.Fee) +
                     "\nincluded-minutes = " + Text(p.IncludedMinutes) +
                     "\nminute-price = " + AmountText(p.MinutePrice) + "\nincluded-mbyte = " + Text(p.IncludedMByte) +
                     "\nmbyte-price = " + AmountText(p.MBytePrice) + "\n";
  if (p.LimitMinutes) text += "limit-minutes = " + Text(*p.LimitMinutes) + "\n";
  if (p.LimitMByte) text += "limit-mbyte = " + Text(*p.LimitMByte) + "\n";
  if (p.LimitCost) text += "limit-cost = " + CentsText(*p.LimitCost) + "\n";
  return text;
}

// A record takes one line, which lets Reckon name record i as line i + 1. The fixed date puts the
// calls in May 2003, the month Reckon assumes.
std::string LogText(const std::vector<Call>& calls) {
  std::string log;
  for (const Call& c : calls)
    log += Disc("Thu, May 01 10:00:00 2003", "net",
                "RX=" + Text(c.Received) + " TX=" + Text(c.Sent) + " TT=" + Text(c.Seconds) + " ERR=" + Text(c.Errors));
  return log;
}

// Text and json stay empty after a failure, errors stays empty otherwise.
struct Reckoned {
  std::string text, json, errors;
  int exitStatus = 0;
};

// Follows the order in which a run can fail: record by record first, then the month's total, and
// lines only after both.
Reckoned Reckon(const Extreme& c) {
  const Plan& p = c.plan;
  Reckoned r;
  // Returns a copy of r with the message in it, to be handed straight back; where is empty for a
  // failure that belongs to the month and not to a record.
  auto fail = [&](std::string where) {
    r.errors = "zevranto: " + where + "Invalid floating point operation\n";
    r.exitStatus = 1;
    return r;
  };
  // Only what a line shows, or a charge needs, is summed; a sum of those beyond 64 bits
  // fails at its record, as a call's own cost beyond the range does.
  bool minutesNeeded = p.LimitMinutes || (p.LimitCost && p.MinutePrice > 0);
  bool mbyteNeeded = p.LimitMByte || (p.LimitCost && p.MBytePrice > 0);
  Wide seconds = 0, bytes = 0, calls = 0;
  Wide received = 0, sent = 0;
  for (std::size_t i = 0; i < c.calls.size(); ++i) {
    const Call& call = c.calls[i];
    // A begun unit counts whole: 61 s in units of 60 are 2. Seconds of zero or below give no unit,
    // so the record with -12345 s costs its call price alone.
    Wide units = call.Seconds > 0 ? (call.Seconds + p.UnitSeconds - 1) / p.UnitSeconds : 0;
    Wide cost = p.LimitCost ? p.CallPrice + units * p.UnitPrice : 0;  // what no line shows, never reckoned
    if (minutesNeeded) seconds += call.Seconds;
    // Received and sent are held to the range one by one; their total may pass it, as with the
    // most bytes both ways.
    if (mbyteNeeded) received += call.Received, sent += call.Sent;
    // Tested after each record, so the message names the first one that leaves the range and not
    // the last one read.
    if (cost > kMax || seconds > kMax || received > kMax || sent > kMax)
      return fail("isdn.log:" + std::to_string(i + 1) + ": ");
    // Not tested here: two calls that fit singly but not together fail at the month's total,
    // without a record's number.
    calls += cost;
  }
  bytes = received + sent;
  // With C++ division 61 s give 2 minutes, and -12345 s give -12286 / 60 = -204.
  Wide minutes = (seconds + 59) / 60;  // as the Time column counts them: toward zero
  Wide mbyte = Nearest(bytes, 1048576);
  auto charges = [&](Wide m, Wide mb) {
    Wide sum = 0;
    // The row with 153722867280912931 included minutes has used exactly these, so nothing is
    // charged yet; its estimate is 31 times as many, and the excess is charged.
    if (p.MinutePrice > 0 && m > p.IncludedMinutes) sum += (m - p.IncludedMinutes) * p.MinutePrice;
    if (p.MBytePrice > 0 && mb > p.IncludedMByte) sum += (mb - p.IncludedMByte) * p.MBytePrice;
    return sum;
  };
  // A month without a call owes no fee yet; one call brings the whole fee.
  Wide cost = c.calls.empty() ? 0 : calls + p.Fee + charges(minutes, mbyte);
  // Two calls of 2^62 s at 0.0001 a second cost kMax + 1 and fail here; with one second less the
  // cost is kMax and passes.
  if (cost > kMax) return fail("");

  // May 2003 has 31 days.
  int day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(c.now + 8, "%d %d:%d:%d", &day, &hour, &minute, &second);
  std::optional<Wide> whole, part;
  // A ratio of 1 to 1 leaves an ended month as it is. On the first day both stay empty and there
  // is no estimate. At noon of the 16th, 2678400 s over 1339200 s doubles the figure.
  if (c.endedMonth) whole = part = 1;
  else if (day >= 2) whole = Wide{31} * 86400, part = Wide{day - 1} * 86400 + hour * 3600 + minute * 60 + second;
  // Reads whole and part unchecked, so callers must first see that whole is set.
  auto estimate = [&](Wide value) { return Nearest(value * *whole, *part); };

  r.json = "{\"period\":\"2003-05\",\"checks\":[";
  auto line = [&](const char* measure, Wide value, Wide limit, std::optional<Wide> guess, bool money) {
    auto figure = [&](Wide v) { return money ? CentsText(v) : Text(v); };
    // Over wins: the two never hold together, so a line carries at most one of the words.
    bool over = value > limit, estimatedOver = !over && guess && *guess > limit;
    if (over || estimatedOver) r.exitStatus = 3;
    r.text += std::string("2003-05 ") + measure + ": " + figure(value) + " of " + figure(limit) + " (" +
              Text(Nearest(value * 100, limit)) + "%)";
    // The lines drop the estimate once the limit is passed; the JSON below still gives it.
    if (over) r.text += ", over";
    else if (guess) r.text += ", estimate " + figure(*guess) + " (" + Text(Nearest(*guess * 100, limit)) + "%)";
    if (estimatedOver) r.text += ", estimated over";
    r.text += "\n";
    // A brace at the end means an object stands before this one; after the opening bracket no
    // comma is due.
    if (r.json.back() == '}') r.json += ",";
    r.json += std::string("{\"measure\":\"") + measure + "\",\"value\":" + figure(value) +
              ",\"limit\":" + figure(limit) + ",\"estimate\":" + (guess ? figure(*guess) : "null") +
              ",\"over\":" + (over || estimatedOver ? "true" : "false") + "}";
  };
  auto guessed = [&](Wide value) { return whole ? std::optional<Wide>(estimate(value)) : std::nullopt; };
  if (p.LimitMinutes) line("minutes", minutes, *p.LimitMinutes, guessed(minutes), false);
  if (p.LimitMByte) line("mbyte", mbyte, *p.LimitMByte, guessed(mbyte), false);
  if (p.LimitCost) {
    std::optional<Wide> guess;
    // The calls grow with the days, the fee is added once, and the charges apply to minutes and
    // MBytes already estimated and rounded. Cents are made last, from the sum.
    if (whole) guess = Nearest(estimate(calls) + p.Fee + charges(estimate(minutes), estimate(mbyte)), 100);
    if (c.endedMonth) guess = Nearest(cost, 100);
    line("cost", Nearest(cost, 100), *p.LimitCost, guess, true);
  }
  r.json += "]}\n";
  return r;
}

class CheckAtTheExtremes : public ::testing::TestWithParam<Extreme> {};

TEST_P(CheckAtTheExtremes, PrintsExactFiguresAndFailsOnlyOnTheCost) {
  const Extreme& c = GetParam();
  Reckoned expected = Reckon(c);
  // The hand-written lines guard against an error that Reckon and the program share. The run goes
  // on after a mismatch.
  if (!c.lines.empty()) {
    EXPECT_EQ(expected.text + expected.errors, c.lines) << "the oracle itself";
  }
  const std::map<std::string, std::string> files = {
      {"isdn.cfg", kCfg}, {"isdn.log", LogText(c.calls)}, {"plan", PlanText(c.plan)}};
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "lines");
    std::vector<std::string> args = {"--tariff=plan", c.endedMonth ? "--check=2003-05" : "--check"};
    if (json) args.push_back("--format=json");
    Case row = {c.name,
                args,
                expected.exitStatus == 1 ? ""
                : json                   ? expected.json
                                         : expected.text,
                expected.errors,
                expected.exitStatus,
                files,
                {},
                false,
                c.now,
                "",
                true};
    testing::ExpectTheRow(row);
    testing::ExpectTheRowInPieces(row);
  }
}

std::vector<Extreme> Extremes() {
  const Wide half = Wide{1} << 62;  // two halves are one beyond the range
  Plan minutes{.LimitMinutes = 1};
  // Above the 153722867280912931 minutes of the most seconds, below 31 times that: within the
  // limit, yet estimated over when one day has gone by.
  Plan manyMinutes{.LimitMinutes = 200000000000000000};
  Plan bytes{.LimitMByte = 1};
  Plan allBytes{.LimitMByte = kMax};
  // One second costs 0.0001, so a call's cost in ten-thousandths equals its seconds and the edge
  // can be met to the unit.
  Plan tenThousandthASecond{.UnitSeconds = 1, .UnitPrice = 1, .LimitCost = 100};
  Plan withMinutes = tenThousandthASecond;
  withMinutes.LimitMinutes = 600;
  // The Time column fails on these seconds; beyond them every minute costs 1000000000.
  Plan chargedMinutes{
      .Fee = 99500, .IncludedMinutes = 153722867280912931, .MinutePrice = 10000000000000, .LimitCost = 100000000000};
  Plan negative{.CallPrice = 5000, .LimitMinutes = 600, .LimitCost = 100};
  // 4000000 s are 1000000 units of nearly 10^13, about 10^19, beyond the range in a single call.
  // The calls of 2314693 s and 2345013 s cost about 5.8 and 5.9 * 10^18, so only their sum is
  // beyond.
  Plan nearlyAll{.UnitSeconds = 4, .UnitPrice = 9999999999999, .LimitCost = 500};
  Plan callsOnly = nearlyAll;
  callsOnly.LimitCost.reset();
  callsOnly.LimitMinutes = 600;
  return {
      {"minutes beyond their limit by far",
       "2003-05-02 00:00:00",
       minutes,
       {{.Seconds = 5000000000000000000}},
       false,
       "2003-05 minutes: 83333333333333334 of 1 (8333333333333333400%), over\n"},
      {"the most seconds within the limit and estimated over", "2003-05-02 00:00:00", manyMinutes, {{.Seconds = kMax}}},
      {"the most seconds on the first day", "2003-05-01 12:00:00", minutes, {{.Seconds = kMax}}},
      {"the most bytes beyond the limit", "2003-05-02 00:00:00", bytes, {{.Received = kMax, .Sent = kMax}}},
      {"the most bytes within the largest limit", "2003-05-09 06:30:00", allBytes, {{.Received = kMax, .Sent = kMax}}},
      {"sums that no line shows never fail",
       "2003-05-16 12:00:00",
       withMinutes,
       {{.Seconds = 60, .Received = kMax, .Sent = kMax, .Errors = kMax},
        {.Seconds = 60, .Received = kMax, .Sent = kMax, .Errors = kMax}}},
      {"a month's cost at the edge of the range",
       "2003-05-16 12:00:00",
       tenThousandthASecond,
       {{.Seconds = half}, {.Seconds = half - 1}}},
      {"a month's cost at the edge of the range when the month has ended",
       "2026-12-25 10:00:00",
       tenThousandthASecond,
       {{.Seconds = half}, {.Seconds = half - 1}},
       true},
      // Their seconds are beyond the range too, and not summed.
      {"a month's cost beyond the range fails without a line",
       "2003-05-16 12:00:00",
       tenThousandthASecond,
       {{.Seconds = half}, {.Seconds = half}},
       false,
       "zevranto: Invalid floating point operation\n"},
      {"seconds that a line shows beyond the range fail at their record",
       "2003-05-16 12:00:00",
       withMinutes,
       {{.Seconds = half}, {.Seconds = half}},
       false,
       "zevranto: isdn.log:2: Invalid floating point operation\n"},
      {"two calls beyond the range of money fail where the month closes",
       "2003-05-16 12:00:00",
       nearlyAll,
       {{.Seconds = 2314693}, {.Seconds = 2345013}},
       false,
       "zevranto: Invalid floating point operation\n"},
      {"calls beyond the range of money without a cost limit",
       "2003-05-16 12:00:00",
       callsOnly,
       {{.Seconds = 60}, {.Seconds = 4000000}, {.Seconds = 4000000}}},
      {"a call beyond the range fails at its record",
       "2003-05-16 12:00:00",
       nearlyAll,
       {{.Seconds = 60}, {.Seconds = 4000000}},
       false,
       "zevranto: isdn.log:2: Invalid floating point operation\n"},
      {"a cost estimate beyond 64 bits of cents", "2003-05-02 00:00:00", chargedMinutes, {{.Seconds = kMax}}},
      {"negative seconds", "2003-05-16 12:00:00", negative, {{.Seconds = -12345}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Limits, CheckAtTheExtremes, ::testing::ValuesIn(Extremes()),
                         [](const auto& info) { return testing::TestName(info.param.name); });

}  // namespace
}  // namespace zevranto
