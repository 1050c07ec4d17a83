// The whole log pass against the straightforward one, on random logs read with random
// block sizes: the same table, the same failure on the same line.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/straightforward_pass.h"

namespace zevranto {
namespace {

// A random log: real records and near misses, stray CRs and the odd Ctrl-Z, months and
// years that change, bad values now and then.
std::string RandomLog(std::mt19937& random) {
  const char* months[] = {"Jan", "Feb", "Mar", "Ju", "Dec"};
  const char* names[] = {"\"net\"", "\"Uni Hamburg\"", "net", "\"NET\""};
  std::string log;
  std::size_t lines = random() % 60;
  for (std::size_t i = 0; i < lines; ++i) {
    unsigned pick = random() % 100;
    std::string stamp =
        std::string("Sun, ") + months[random() % 5] + " 29 23:59:59 " + std::to_string(2001 + random() % 3);
    if (pick < 45) {
      log += stamp + " CN=" + names[random() % 4] + " DISC=0 RX=" + std::to_string(random() % 100000) +
             " TX=" + std::to_string(random() % 1000) + (random() % 3 ? " TT=" + std::to_string(random() % 4000) : "") +
             (random() % 2 ? " ERR=1" : "");
      if (random() % 40 == 0) log += " RX=bad";
      if (random() % 60 == 0) log = log.substr(0, log.size() - 2) + " TT=x";
    } else if (pick < 75) {
      log += stamp + " CN=" + names[random() % 4] + " SVC=DATA CONN=64000 PROT=X.75";
    } else if (pick < 85) {
      log += "DISC=";
    } else if (pick < 90) {
      log += std::string(random() % 200, 'y') + " DIS C= DISC=7 RX=3";
    } else {
      log += stamp.substr(0, random() % stamp.size());
    }
    unsigned end = random() % 40;
    log += end == 0 ? "\r" : end == 1 ? "" : end == 2 ? "\x1A" : end < 20 ? "\r\n" : "\n";
  }
  return log;
}

TEST(LogPass, AgreesWithTheStraightforwardPassOnRandomLogs) {
  std::mt19937 random(1969);
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> generations(1 + random() % 3);
    for (std::string& generation : generations) generation = RandomLog(random);
    PassSettings settings;
    if (random() % 4 == 0) settings.Connection = ConnectionFilter("net");
    if (random() % 4 == 0) settings.From = MonthNumber{2002 * 12};
    if (random() % 4 == 0) settings.To = MonthNumber{2002 * 12 + 11};
    bool perConnection = random() % 4 == 0;
    std::size_t blockSize = random() % 2 ? 1 + random() % 200 : std::size_t{1} << (random() % 17);
    EXPECT_EQ(testing::RealPass(generations, settings, perConnection, blockSize),
              testing::StraightforwardPass(generations, settings, perConnection))
        << "round " << round << ", blocks of " << blockSize;
  }
}

}  // namespace
}  // namespace zevranto
