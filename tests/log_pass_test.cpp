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
std::string RandomLog(std::mt19937& random, bool plain = false) {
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
      if (random() % 30 == 0) log += random() % 2 ? " TX=-9223372036854775808" : " TT=9223372036854775000";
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
    unsigned end = plain ? 3 + random() % 37 : random() % 40;  // plain: no stray CR, no Ctrl-Z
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

// The pass in pieces of a few hundred bytes at 1 to 16 jobs gives the bytes of one job:
// rows, failures and their lines, with bad fields, sums beyond 64 bits either way, empty
// month texts, Ctrl-Z, stray CRs and long lines anywhere.
TEST(LogPass, InPiecesGivesTheBytesOfOneJob) {
  std::mt19937 random(2026);
  for (int round = 0; round < 600; ++round) {
    std::vector<std::string> generations(1 + random() % 3);
    bool plain = random() % 2 == 0;  // so that most pieces are merged, not read again
    for (std::string& generation : generations) {
      generation = RandomLog(random, plain);
      if (random() % 3 == 0) generation += RandomLog(random, plain) + RandomLog(random, plain);  // longer ones too
    }
    PassSettings settings;
    if (random() % 4 == 0) settings.Connection = ConnectionFilter("net");
    if (random() % 4 == 0) settings.From = MonthNumber{2002 * 12};
    bool perConnection = random() % 3 == 0;
    std::size_t blockSize = random() % 2 ? 1 + random() % 200 : std::size_t{1} << (random() % 17);
    std::string one = testing::RealPass(generations, settings, perConnection, blockSize);
    unsigned jobs = 2 + random() % 15;
    std::size_t pieceSize = 1 + random() % 600;
    ASSERT_EQ(testing::RealPass(generations, settings, perConnection, blockSize, jobs, pieceSize), one)
        << "round " << round << ", " << jobs << " jobs, pieces of " << pieceSize;
  }
}

}  // namespace
}  // namespace zevranto
