// The whole log pass against the straightforward one, on random logs read with random
// block sizes: the same table, the same failure on the same line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/straightforward_pass.h"
#include "render/machine.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::ReportView;

// A random log: real records and near misses, stray CRs and the odd Ctrl-Z, months, days
// and years that change (the days in runs of two lines, days that are none among them),
// bad values now and then.
std::string RandomLog(std::mt19937& random, bool plain = false) {
  const char* months[] = {"Jan", "Feb", "Mar", "Ju", "Dec"};
  const char* days[] = {"29", "29", "30", "07", " 7", "3x"};
  const char* names[] = {"\"net\"", "\"Uni Hamburg\"", "net", "\"NET\""};
  std::string log;
  std::size_t lines = random() % 60;
  for (std::size_t i = 0; i < lines; ++i) {
    unsigned pick = random() % 100;
    std::string stamp = std::string("Sun, ") + months[random() % 5] + " " + days[i / 2 % 6] + " 23:59:59 " +
                        std::to_string(2001 + random() % 3);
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

// Per connection; otherwise the months and, on the same log, the days.
std::vector<ReportView> ViewsOf(bool perConnection) {
  if (perConnection) return {ReportView::Connections};
  return {ReportView::Months, ReportView::Days};
}

TEST(LogPass, AgreesWithTheStraightforwardPassOnRandomLogs) {
  std::mt19937 random(1969);
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> generations(1 + random() % 3);
    for (std::string& generation : generations) generation = RandomLog(random);
    PassSettings settings;
    if (random() % 4 == 0) settings.Records.Connection = ConnectionFilter("net");
    if (random() % 4 == 0) settings.Records.From = MonthNumber::Of(2002, 1);
    if (random() % 4 == 0) settings.Records.To = MonthNumber::Of(2002, 12);
    bool perConnection = random() % 4 == 0;
    std::size_t blockSize = random() % 2 ? 1 + random() % 200 : std::size_t{1} << (random() % 17);
    for (ReportView view : ViewsOf(perConnection))
      EXPECT_EQ(testing::RealPass(generations, settings, view, blockSize),
                testing::StraightforwardPass(generations, settings, view))
          << "round " << round << ", blocks of " << blockSize << ", view " << static_cast<int>(view);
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
    if (random() % 4 == 0) settings.Records.Connection = ConnectionFilter("net");
    if (random() % 4 == 0) settings.Records.From = MonthNumber::Of(2002, 1);
    bool perConnection = random() % 3 == 0;
    std::size_t blockSize = random() % 2 ? 1 + random() % 200 : std::size_t{1} << (random() % 17);
    unsigned jobs = 2 + random() % 15;
    std::size_t pieceSize = 1 + random() % 600;
    for (ReportView view : ViewsOf(perConnection)) {
      std::string one = testing::RealPass(generations, settings, view, blockSize);
      ASSERT_EQ(testing::RealPass(generations, settings, view, blockSize, jobs, pieceSize), one)
          << "round " << round << ", " << jobs << " jobs, pieces of " << pieceSize << ", view "
          << static_cast<int>(view);
    }
  }
}

// Pieces of the real size, whose index is built a stretch of lines at a time: a Ctrl-Z, a
// stray CR or a bad value in a later stretch of a piece sends the whole piece back to the
// sequential pass, which gives the bytes of one job.
TEST(LogPass, PiecesOfTheRealSizeGiveTheBytesOfOneJobWhateverALaterStretchHolds) {
  const std::size_t kRealPiece = LogPass{}.PieceSize;
  std::mt19937 random(64);
  const char* faults[] = {"\x1A", "\r", " RX=bad", ""};
  for (int round = 0; round < 12; ++round) {
    std::string log;  // sound records of a few months, and lines between them
    for (int line = 0; log.size() < 3 * kRealPiece / 2; ++line) {
      log += std::string("Sun, ") + (line / 2000 % 2 ? "Feb" : "Jan") + " 0" + std::to_string(1 + line / 500 % 9) +
             " 23:59:59 2003 CN=\"net\" ";
      log += random() % 3 ? "CONN=64000 PROT=X.75"
                          : "DISC=0 RX=" + std::to_string(random() % 100000) +
                                " TX=" + std::to_string(random() % 1000) + " TT=7 ERR=0";
      log += random() % 2 ? "\r\n" : "\n";
    }
    std::size_t at = log.find('\n', kRealPiece / 4 + random() % kRealPiece);
    std::string fault = faults[round % 4];
    log.insert(fault == " RX=bad" ? at - (log[at - 1] == '\r') : at, fault);
    for (ReportView view : ViewsOf(round % 3 == 0)) {
      std::string one = testing::RealPass({log}, PassSettings{}, view, LineReader::kDefaultBlockSize);
      ASSERT_EQ(
          testing::RealPass({log}, PassSettings{}, view, LineReader::kDefaultBlockSize, 2 + round % 3, kRealPiece), one)
          << "round " << round << ", " << fault.size() << " bytes at " << at;
    }
  }
}

// The chart's bars drawn in batches on several threads, with the groups under them, are the
// chart drawn by one: bars kept in memory or in the temporary file, batches of a bar or many.
TEST(LogPass, TheChartDrawnOnSeveralThreadsIsTheChartDrawnOnOne) {
  TemporaryPlace tiny, roomy;
  tiny.Bound = 64;
  std::mt19937 random(1707);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> generations(1 + random() % 2);
    for (std::string& generation : generations) generation = RandomLog(random, true) + RandomLog(random, true);
    const TemporaryPlace& place = random() % 2 ? tiny : roomy;
    unsigned jobs = 2 + random() % 6;
    std::size_t batch = random() % 2 ? 1 + random() % 100 : 1 + random() % 3000;
    auto chart = [&](unsigned drawers, std::size_t bytes) -> testing::MakeRenderer {
      return [&place, drawers, bytes](Output& out, const DigitGrouping& grouping) {
        return std::make_unique<SvgRenderer>(out, grouping, place, drawers, bytes);
      };
    };
    for (ReportView view : {ReportView::Months, ReportView::Days, ReportView::Connections}) {
      std::string one = testing::RealPass(generations, PassSettings{}, view, 4096, 1, 1, chart(1, batch));
      ASSERT_EQ(testing::RealPass(generations, PassSettings{}, view, 4096, 1, 1, chart(jobs, batch)), one)
          << "round " << round << ", " << jobs << " threads, batches of " << batch << " bytes, view "
          << static_cast<int>(view);
      ASSERT_EQ(testing::RealPass(generations, PassSettings{}, view, 4096, 1, 1, chart(1, SvgRenderer::kBatchBytes)),
                one)
          << "round " << round << ", batches of " << batch << " bytes against one batch, view "
          << static_cast<int>(view);
    }
  }
}

// The machine formats too, whose rows a piece's thread puts together as the table's, with
// documents kept in memory or, past a bound of a few bytes, in their temporary file.
TEST(LogPass, EveryFormatInPiecesGivesTheBytesOfOneJob) {
  TemporaryPlace tiny, roomy;
  tiny.Bound = 64;
  const struct {
    const char* name;
    testing::MakeRenderer make;
  } formats[] = {
      {"table", {}},
      {"CSV", [&](Output& out, const DigitGrouping&) { return std::make_unique<CsvRenderer>(out, tiny); }},
      {"JSON", [&](Output& out, const DigitGrouping&) { return std::make_unique<JsonRenderer>(out, tiny); }},
      {"JSON in memory", [&](Output& out, const DigitGrouping&) { return std::make_unique<JsonRenderer>(out, roomy); }},
      {"SVG",
       [&](Output& out, const DigitGrouping& grouping) { return std::make_unique<SvgRenderer>(out, grouping, tiny); }},
  };
  std::mt19937 random(2612);
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> generations(1 + random() % 3);
    bool plain = random() % 4 != 0;
    for (std::string& generation : generations) generation = RandomLog(random, plain) + RandomLog(random, plain);
    PassSettings settings;
    unsigned jobs = 2 + random() % 7;
    std::size_t pieceSize = 1 + random() % 400;
    for (ReportView view : ViewsOf(random() % 4 == 0)) {
      for (const auto& format : formats) {
        std::string one = testing::RealPass(generations, settings, view, 65536, 1, pieceSize, format.make);
        ASSERT_EQ(testing::RealPass(generations, settings, view, 65536, jobs, pieceSize, format.make), one)
            << format.name << ", round " << round << ", " << jobs << " jobs, pieces of " << pieceSize << ", view "
            << static_cast<int>(view);
      }
    }
  }
}

// Records with stamps of every kind (other days and times, days that no month has, months
// that come back, texts that are no stamp) and TT from negative to far beyond a day.
std::string RandomCostLog(std::mt19937& random, bool plain, std::int64_t longest) {
  const char* months[] = {"Jan", "Feb", "Mar", "Ju", "Dec"};
  std::string log;
  std::size_t lines = random() % 60;
  unsigned month = random() % 5, year = random() % 3;  // they change now and then, so that rows and years grow
  for (std::size_t i = 0; i < lines; ++i) {
    if (random() % 3 == 0) month = random() % 5;
    if (random() % 8 == 0) year = random() % 3;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "Xxx, %s %02u %02u:%02u:%02u %u", months[month],
                  static_cast<unsigned>(random() % 32), static_cast<unsigned>(random() % 25),
                  static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 61), 2000 + year);
    if (random() % 20 == 0) stamp[9] = ' ';
    std::int64_t tt = random() % 8 == 0   ? -static_cast<std::int64_t>(random() % 100)
                      : random() % 4 == 0 ? static_cast<std::int64_t>(random() % 3) * 60
                      : random() % 3 == 0 ? static_cast<std::int64_t>(random() % static_cast<unsigned>(longest))
                                          : static_cast<std::int64_t>(random() % 20000);
    if (random() % 3 == 0) {
      log += std::string(stamp) + " CN=\"net\" CONN=64000";
    } else {
      log += std::string(stamp) + " CN=\"net\" DISC=0 RX=" + std::to_string(random() % 3000000) +
             " TX=" + std::to_string(random() % 1000) + " TT=" + std::to_string(tt);
      if (random() % 50 == 0) log += " ERR=x";
    }
    log += plain || random() % 10 ? "\n" : "\r";
  }
  return log;
}

// Prices from a hundredth of a cent up to the largest amount, so that calls, rows and
// years leave the range now and then.
Tariff RandomTariff(std::mt19937& random, bool huge) {
  auto amount = [&] {
    return huge && random() % 2 ? static_cast<Money>(random() % 1000000000) * kMoneyUnit
                                : static_cast<Money>(random() % 2000);
  };
  Tariff tariff;
  tariff.CallPrice = random() % 2 ? amount() : 0;
  tariff.UnitSeconds = huge && random() % 2 ? 1 : 1 + random() % 300;
  tariff.UnitPrice = amount();
  for (unsigned zones = random() % 4; zones > 0; --zones) {
    TariffZone zone;
    zone.Days = 1 + random() % 127;
    zone.From = static_cast<int>(random() % 1440);
    do zone.To = static_cast<int>(random() % 1441);
    while (zone.To == zone.From);
    zone.UnitSeconds = 1 + random() % 86400;
    zone.UnitPrice = amount();
    tariff.Zones.push_back(zone);
  }
  if (random() % 2) tariff.MonthlyFee = amount();
  if (random() % 2) tariff.IncludedMinutes = random() % 200, tariff.MinutePrice = amount();
  if (random() % 2) tariff.IncludedMByte = random() % 5, tariff.MBytePrice = amount();
  if (huge && random() % 3 == 0) tariff.MinutePrice = 1000000000 * kMoneyUnit / (1 + random() % 8);  // years beyond
  return tariff;
}

// With a tariff, each row's cost and each Sum's, and the failures of a call, a row or a
// year beyond the range, at one job and in pieces at many.
TEST(LogPass, CostsAgreeWithTheStraightforwardPassAtEveryJobCount) {
  std::mt19937 random(1003);
  for (int round = 0; round < 800; ++round) {
    bool huge = random() % 3 == 0;
    Tariff tariff = RandomTariff(random, huge);
    const std::int64_t longests[] = {400000, 40000000, 4000000000};  // the middle one makes rows of about 2^60
    std::int64_t longest = huge ? longests[random() % 3] : longests[0];
    std::vector<std::string> generations(1 + random() % 3);
    bool plain = random() % 2 == 0;
    for (std::string& generation : generations) {
      generation = RandomCostLog(random, plain, longest);
      if (random() % 3 == 0) generation += RandomCostLog(random, plain, longest);
    }
    PassSettings settings;
    settings.Costs = &tariff;
    if (random() % 5 == 0) settings.Records.From = MonthNumber::Of(2001, 1);
    bool perConnection = random() % 4 == 0;
    std::size_t blockSize = random() % 2 ? 1 + random() % 200 : std::size_t{1} << (random() % 17);
    unsigned jobs = 2 + random() % 15;
    std::size_t pieceSize = 1 + random() % 600;
    for (ReportView view : ViewsOf(perConnection)) {
      std::string expected = testing::StraightforwardPass(generations, settings, view);
      ASSERT_EQ(testing::RealPass(generations, settings, view, blockSize), expected)
          << "round " << round << ", view " << static_cast<int>(view);
      ASSERT_EQ(testing::RealPass(generations, settings, view, blockSize, jobs, pieceSize), expected)
          << "round " << round << ", " << jobs << " jobs, pieces of " << pieceSize << ", view "
          << static_cast<int>(view);
    }
  }
}

// Rows of one year that each cost 2 * 10^17: the 47th takes the year beyond the range,
// wherever the pieces cut the log and however many rows a piece holds.
TEST(LogPass, AYearBeyondTheRangeStopsAtItsRowInEveryCut) {
  std::string log;
  for (int i = 0; i < 60; ++i)
    log += std::string(i % 2 ? "Sat, Feb 01" : "Wed, Jan 01") + " 10:00:00 2003 DISC=0 RX=1 TT=1200000\n";
  Tariff tariff;
  tariff.MinutePrice = 1000000000 * kMoneyUnit;
  PassSettings settings;
  settings.Costs = &tariff;
  std::string expected = testing::StraightforwardPass({log}, settings, ReportView::Months);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 7 + 47);  // the banner, the head, the rows
  ASSERT_NE(expected.find("Invalid floating point operation at line 0"), std::string::npos);
  for (std::size_t pieceSize = 40; pieceSize < 3000; pieceSize += 37)
    ASSERT_EQ(testing::RealPass({log}, settings, ReportView::Months, 65536, 4, pieceSize), expected)
        << "pieces of " << pieceSize;
}

// A call of 10^18 a year, each its year's only month: a piece's calls reach beyond the range
// of a cost while no row's cost does, until the year whose month holds two calls of 5 * 10^18.
// The months and the days merge such a piece whole (they sum a row's calls in 128 bits), and
// give the bytes of one pass, whatever the cut.
TEST(LogPass, PiecesWhoseCallsReachBeyondTheRangeOfACostMergeAsOnePass) {
  Tariff tariff;
  tariff.UnitSeconds = 1;
  tariff.UnitPrice = 1000000000 * kMoneyUnit;
  PassSettings settings;
  settings.Costs = &tariff;
  for (bool beyond : {false, true}) {
    std::string log;
    for (int year = 2000; year < 2040; ++year) {
      std::string stamp = "Sat, Jan 01 10:00:00 " + std::to_string(year);
      log += stamp + " DISC=0 RX=1 TT=100000\n";
      if (beyond && year == 2031) log += stamp + " DISC=0 RX=1 TT=500000\n" + stamp + " DISC=0 RX=1 TT=500000\n";
    }
    for (ReportView view : {ReportView::Months, ReportView::Days}) {
      std::string expected = testing::StraightforwardPass({log}, settings, view);
      ASSERT_EQ(expected.find("Invalid floating point operation") != std::string::npos, beyond);
      for (std::size_t pieceSize = 40; pieceSize < 2000; pieceSize += 73)
        ASSERT_EQ(testing::RealPass({log}, settings, view, 65536, 4, pieceSize), expected)
            << "pieces of " << pieceSize << ", view " << static_cast<int>(view);
    }
  }
}

// Months each in one piece (a month text that comes back is in another year), their days in
// any order and coming back, some day texts that are no day, at any time of day.
std::string ContiguousMonthsLog(std::mt19937& random) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string log;
  unsigned month = random() % 12, year = 2000 + random() % 3;
  for (unsigned runs = 1 + random() % 8; runs > 0; --runs) {
    for (unsigned records = 1 + random() % 12; records > 0; --records) {
      char day[8];
      std::snprintf(day, sizeof day, "%02u", static_cast<unsigned>(1 + random() % 31));
      if (random() % 15 == 0) std::snprintf(day, sizeof day, "%s", random() % 2 ? "3x" : " 7");
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "Xxx, %s %s %02u:%02u:%02u %u", months[month], day,
                    static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                    static_cast<unsigned>(random() % 60), year);
      log += std::string(stamp) + " CN=\"net\" DISC=0 RX=" + std::to_string(random() % 3000000) +
             " TX=" + std::to_string(random() % 1000) + " TT=" + std::to_string(random() % 20000) +
             (random() % 4 ? "\n" : " ERR=1\n");
    }
    unsigned step = random() % 4;  // 0: the same month text a year on
    year += step == 0 || month + step > 11;
    month = (month + step) % 12;
  }
  return log;
}

// The rows of a table between its head and its statistics line.
std::vector<std::string> TableRows(const std::string& table) {
  std::vector<std::string> rows;
  std::size_t head = table.find("\r\n=");
  for (std::size_t at = table.find("\r\n", head + 2) + 2, end; (end = table.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    if (end == at) break;
    rows.push_back(table.substr(at, end - at));
  }
  return rows;
}

// On a log whose months are each in one piece, the Sum rows of the days are the month rows
// of the classic report, costs and all, whatever the jobs and the pieces.
TEST(LogPass, SumRowsOfTheDaysAreTheMonthRowsOfTheClassicReport) {
  std::mt19937 random(1007);
  for (int round = 0; round < 400; ++round) {
    Tariff tariff = RandomTariff(random, false);
    std::string log = ContiguousMonthsLog(random);
    PassSettings settings;
    if (random() % 3) settings.Costs = &tariff;
    unsigned jobs = 1 + random() % 8;
    std::size_t pieceSize = 1 + random() % 600;
    std::vector<std::string> months;
    for (const std::string& row : TableRows(testing::StraightforwardPass({log}, settings, ReportView::Months)))
      if (row[0] != '-' && row[0] != '=' && row.rfind("Sum ", 0) != 0) months.push_back(row);
    std::vector<std::string> sums;
    for (const std::string& row :
         TableRows(testing::RealPass({log}, settings, ReportView::Days, 65536, jobs, pieceSize)))
      if (row.rfind("Sum ", 0) == 0) sums.push_back(row);
    ASSERT_EQ(sums.size(), months.size()) << "round " << round << "\n" << log;
    for (std::size_t i = 0; i < sums.size(); ++i) {
      EXPECT_EQ(sums[i].substr(0, 12), "Sum " + months[i].substr(0, 8)) << "round " << round;
      EXPECT_EQ(sums[i].substr(12), months[i].substr(8)) << "round " << round << ", " << jobs << " jobs";
    }
  }
}

// A line of 2 MiB through 32768 pieces of 64 bytes (and one of 20 kB, which the search
// reads into place in a few steps), records around them: each piece's end is found once,
// where a search of the rest of the line from every piece inside it took seconds.
TEST(LogPass, ALineThroughThousandsOfPiecesTakesAboutAsLongAsOneJob) {
  std::string records;
  for (int i = 0; i < 200; ++i) records += "Sun, Jun 29 23:59:59 2003 CN=\"net\" DISC=0 RX=1 TX=2 TT=3 ERR=0\r\n";
  std::string log =
      records + std::string(20000, 'y') + "\r\n" + records + std::string(std::size_t{2} << 20, 'x') + "\r\n" + records;
  PassSettings settings;
  auto seconds = [&](unsigned jobs, std::string& table) {
    auto start = std::chrono::steady_clock::now();
    table = testing::RealPass({log}, settings, ReportView::Months, 65536, jobs, 64);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::string one, inPieces;
  double oneJob = seconds(1, one), fourJobs = seconds(4, inPieces);
  EXPECT_EQ(inPieces, one);
  if (std::string why = testing::WhyTimesSayNothing(); !why.empty()) GTEST_SKIP() << "times say nothing under " << why;
  EXPECT_LT(fourJobs, 2 * oneJob + 1.0) << "one job: " << oneJob << " s";
}

}  // namespace
}  // namespace zevranto
