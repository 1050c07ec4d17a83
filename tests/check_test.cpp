// --check: the month's figures against the tariff's limits, at a clock set by faketime
// (the program reads the real clock; nothing in it is there for the tests).
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace zevranto {
namespace {

const std::string kCfg = "LogFile: isdn.log\r\n";

using testing::Disc;

// May 2003: 210 minutes, 20 MByte; calls of 1.55, 1.55 and 0.209 (Other's) and the fee of
// 9.95 cost 13.259. A bad field in April is never read for May.
const std::string kLog = Disc("Wed, Apr 30 23:00:00 2003", "net", "RX=bad TT=60000") +
                         Disc("Thu, May 01 10:00:00 2003", "net", "RX=10485760 TT=6000") +
                         "Thu, May 01 11:00:00 2003 CN=\"net\" CONNECT 64000\r\n" +
                         Disc("Fri, May 02 10:00:00 2003", "net", "RX=10485760 TT=6000") +
                         Disc("Sat, May 03 10:00:00 2003", "Other", "TT=600");

const std::string kPlan =
    "currency = EUR\ncall-price = 0.06\nunit-price = 0.0149\nmonthly-fee = 9.95\n"
    "limit-minutes = 600\nlimit-mbyte = 100\nlimit-cost = 25.00\n";

struct Case {
  const char* name;
  // The clock, as faketime takes it (it goes on from there, so never just before midnight:
  // a slow start, as under qemu, would pass into the next day); empty: the real one.
  const char* now;
  std::vector<std::string> args;
  std::string output;
  std::string errors = {};
  int exitStatus = 0;
  std::map<std::string, std::string> files = {{"isdn.cfg", kCfg}, {"isdn.log", kLog}, {"plan", kPlan}};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Check : public ::testing::TestWithParam<Case> {};

// Under qemu the guest's loader cannot preload the host's libfaketime (qemu itself has it)
// and says so on standard error.
std::string WithoutPreloadLine(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("LD_PRELOAD cannot be preloaded") == std::string::npos) kept += line + "\n";
  return kept;
}

void ExpectTheCase(const Case& c, bool inSmallPieces) {
#ifdef ZEVRANTO_SANITIZED
  // libfaketime is preloaded before the sanitizer's runtime.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
#endif
  testing::TempDir dir;
  testing::WriteFiles(dir, c.files);
  testing::SpawnOptions options;
  if (*c.now != '\0') options.Under = {"/usr/bin/faketime", c.now};
  std::vector<std::string> args = c.args;
  if (inSmallPieces) {
    options.Executable = ZEVRANTO_SMALL_PIECES_EXE;
    args.insert(args.begin(), "--jobs=4");
  }
  testing::ProgramResult result = testing::RunZevranto(dir.Path, args, {}, options);
  EXPECT_EQ(result.Output, c.output);
  EXPECT_EQ(WithoutPreloadLine(result.Errors), c.errors);
  EXPECT_EQ(result.ExitStatus, c.exitStatus);
}

TEST_P(Check, PrintsTheLinesAndTellsByTheExitStatus) { ExpectTheCase(GetParam(), false); }

// In pieces of 64 bytes at four jobs: the same.
TEST_P(Check, GivesTheSameInSmallPiecesAtFourJobs) { ExpectTheCase(GetParam(), true); }

std::vector<Case> Cases() {
  const std::string json =
      "{\"period\":\"2003-05\",\"checks\":[{\"measure\":\"minutes\",\"value\":210,\"limit\":600,\"estimate\":420,"
      "\"over\":false},{\"measure\":\"mbyte\",\"value\":20,\"limit\":100,\"estimate\":40,\"over\":false},"
      "{\"measure\":\"cost\",\"value\":13.26,\"limit\":25.00,\"estimate\":16.57,\"over\":false}]}\n";
  return {
      // Half of May has gone by at noon of the 16th: the estimates are twice the figures.
      {"within its limits",
       "2003-05-16 12:00:00",
       {"--tariff=plan", "--check"},
       "2003-05 minutes: 210 of 600 (35%), estimate 420 (70%)\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 40 (40%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 16.57 EUR (66%)\n"},
      // Three days of 31: the calls' 3.309 become 34.193, with the fee once 44.143.
      {"estimated over",
       "2003-05-04 00:00:00",
       {"--check", "--tariff", "plan"},
       "2003-05 minutes: 210 of 600 (35%), estimate 2170 (362%), estimated over\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 207 (207%), estimated over\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 44.14 EUR (177%), estimated over\n",
       "",
       3},
      {"over shows no estimate",
       "2003-05-16 12:00:00",
       {"--tariff=tight", "--check"},
       "2003-05 minutes: 210 of 200 (105%), over\n"
       "2003-05 cost: 13.26 of 25.00 (53%), estimate 16.57 (66%)\n",
       "",
       3,
       {{"isdn.cfg", kCfg},
        {"isdn.log", kLog},
        {"tight",
         "call-price=0.06\nunit-price=0.0149\nmonthly-fee=9.95\n"
         "limit-cost=25\nlimit-minutes=200\n"}}},
      {"the first day of the month has no estimate",
       "2003-05-01 12:00:00",
       {"--tariff=plan", "--check"},
       "2003-05 minutes: 210 of 600 (35%)\n2003-05 mbyte: 20 of 100 (20%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%)\n"},
      {"a month that has ended is its own estimate",
       "2026-12-25 10:00:00",
       {"--tariff=plan", "--check=2003-05"},
       "2003-05 minutes: 210 of 600 (35%), estimate 210 (35%)\n"
       "2003-05 mbyte: 20 of 100 (20%), estimate 20 (20%)\n"
       "2003-05 cost: 13.26 EUR of 25.00 EUR (53%), estimate 13.26 EUR (53%)\n"},
      {"a month still to come",
       "2003-05-16 12:00:00",
       {"--tariff=plan", "--check=2003-07"},
       "2003-07 minutes: 0 of 600 (0%)\n2003-07 mbyte: 0 of 100 (0%)\n2003-07 cost: 0.00 EUR of 25.00 EUR (0%)\n"},
      // No call yet on 10 June: the month costs nothing so far, and its fee is expected.
      {"the current month without a call",
       "2003-06-10 00:00:00",
       {"--tariff=plan", "--check"},
       "2003-06 minutes: 0 of 600 (0%), estimate 0 (0%)\n2003-06 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-06 cost: 0.00 EUR of 25.00 EUR (0%), estimate 9.95 EUR (40%)\n"},
      {"one connection's records",
       "2003-05-16 12:00:00",
       {"--tariff=plan", "--check", "other"},
       "2003-05 minutes: 10 of 600 (2%), estimate 20 (3%)\n2003-05 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-05 cost: 10.16 EUR of 25.00 EUR (41%), estimate 10.37 EUR (41%)\n"},
      {"a month after a blank is a connection's name",
       "2003-05-16 12:00:00",
       {"--tariff=plan", "--check", "2003-05"},
       "2003-05 minutes: 0 of 600 (0%), estimate 0 (0%)\n2003-05 mbyte: 0 of 100 (0%), estimate 0 (0%)\n"
       "2003-05 cost: 0.00 EUR of 25.00 EUR (0%), estimate 9.95 EUR (40%)\n",
       "zevranto: no record of the connection '2003-05'\n"},
      {"JSON", "2003-05-16 12:00:00", {"--tariff=plan", "--check", "--format=json"}, json},
      {"a bad field of the checked month writes nothing",
       "2003-04-16 12:00:00",
       {"--tariff=plan", "--check"},
       "",
       "zevranto: isdn.log:1: 'bad' is not a valid floating point value\n",
       1},
      {"no isdn.cfg",
       "2003-05-16 12:00:00",
       {"--tariff=plan", "--check", "--format=json"},
       "",
       "zevranto: isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)\n",
       1,
       {{"plan", kPlan}}},
      {"no limit to check",
       "",
       {"--tariff=plan", "--check"},
       "",
       "zevranto: plan: no limit for --check (limit-minutes, limit-mbyte or limit-cost)\n",
       2,
       {{"isdn.cfg", kCfg}, {"isdn.log", kLog}, {"plan", "unit-price = 1\n"}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Limits, Check, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return testing::TestName(info.param.name); });

}  // namespace
}  // namespace zevranto
