// The views: month runs and connection totals, each added to record by record and merged
// with the summary of the stretch that follows; and the sums they stand on.
#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "months/connection_totals.h"
#include "months/month_runs.h"
#include "months/sums.h"

namespace zevranto {
namespace {

// Every event, written down as a line of text.
struct RecordingRenderer final : Renderer {
  std::vector<std::string> Events;
  static std::string Numbers(const PeriodRow& row) {
    return std::to_string(row.Totals.Received) + "/" + std::to_string(row.Totals.Sent) + "/" +
           std::to_string(row.Totals.Seconds) + "/" + std::to_string(row.Totals.Errors) + " " +
           std::to_string(row.Total) + " " + std::to_string(row.MByte);
  }
  void MonthEnded(const PeriodRow& m) override {
    Events.push_back("month " + std::string(m.Month) + " " + std::string(m.Year) + " " + Numbers(m));
  }
  void YearEnded(const PeriodRow& y) override { Events.push_back("year " + std::string(y.Year) + " " + Numbers(y)); }
  void DayEnded(const PeriodRow& d) override {
    Events.push_back("day " + std::string(d.Month) + " " + std::string(d.Day) + " " + std::string(d.Year) + " " +
                     Numbers(d));
  }
  void MonthSummed(const PeriodRow& m) override {
    Events.push_back("sum " + std::string(m.Month) + " " + std::string(m.Year) + " " + Numbers(m));
  }
  void ConnectionEnded(const ConnectionRow& c) override {
    Events.push_back("connection " + std::string(c.Name) + " " + std::to_string(c.Totals.Received) + " " +
                     std::to_string(c.Total));
  }
  void ConnectionsTotal(const ConnectionRow& total) override {
    Events.push_back("total " + std::to_string(total.Totals.Received) + " " + std::to_string(total.Total));
  }
  void End(const RunStatistics& s) override {
    Events.push_back("end " + std::to_string(s.LinesRead) + " " + std::to_string(s.LinesProcessed));
  }
};

// A record as the pass counts it: what it closes told first.
void Count(MonthRuns& totals, Renderer& renderer, LinePeriod period, TrafficTotals line) {
  totals.Roll(KeyOf(period), &renderer);
  totals.Add({}, KeyOf(period), {line});
}

TEST(MonthlyTotals, EndsMonthsAndYearsInLogOrder) {
  MonthRuns totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"Nov", "2002"}, {1048576, 0, 60, 1});
  Count(totals, renderer, {"Nov", "2002"}, {1, 2, 3, 4});
  Count(totals, renderer, {"Dec", "2002"}, {10, 0, 0, 0});
  Count(totals, renderer, {"Dec", "2003"}, {20, 0, 0, 0});  // the same month text in another year
  Count(totals, renderer, {"Jan", "2003"}, {30, 0, 0, 0});
  Count(totals, renderer, {"Dec", "2003"}, {40, 0, 0, 0});  // a month that comes back
  totals.Finish(renderer, {7, 6, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{
                                 "month Nov 2002 1048577/2/63/5 1048579 1",
                                 "month Dec 2002 10/0/0/0 10 0",
                                 "year 2002 1048587/2/63/5 1048589 1",
                                 "month Dec 2003 20/0/0/0 20 0",
                                 "month Jan 2003 30/0/0/0 30 0",
                                 "month Dec 2003 40/0/0/0 40 0",
                                 "year 2003 90/0/0/0 90 0",
                                 "end 7 6",
                             }));
}

TEST(MonthlyTotals, NoRecordGivesEmptyRowsAndAnEmptyMonthTextClosesNothing) {
  MonthRuns none;
  RecordingRenderer empty;
  none.Finish(empty, {0, 0, 0});
  EXPECT_EQ(empty.Events, (std::vector<std::string>{"month   0/0/0/0 0 0", "year  0/0/0/0 0 0", "end 0 0"}));

  MonthRuns totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"", ""}, {1, 0, 0, 0});
  Count(totals, renderer, {"Jun", "2003"}, {2, 0, 0, 0});
  EXPECT_TRUE(renderer.Events.empty()) << "no period was open";
  Count(totals, renderer, {"", ""}, {4, 0, 0, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{"month Jun 2003 3/0/0/0 3 0", "year 2003 3/0/0/0 3 0"}));
}

TEST(MonthlyTotals, ASumBeyondTheRangeFailsAndAddsNothing) {
  MonthRuns totals;
  totals.Add({}, KeyOf({"Jun", "2003"}), {INT64_MAX, 0, 0, 0});
  try {
    totals.Add({}, KeyOf({"Jun", "2003"}), {1, 0, 0, 0});
    ADD_FAILURE() << "the sum wrapped";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Class, FailureClass::EInvalidOp);
    EXPECT_EQ(failure.Message, "Invalid floating point operation");
  }
  ASSERT_EQ(totals.Runs().size(), 1u);
  EXPECT_EQ(totals.Runs()[0].Sums.Received, INT64_MAX);
  EXPECT_EQ(totals.Runs()[0].Records, 1);
}

TEST(MonthlyTotals, ARowTotalBeyondTheRangeFailsBeforeTheRendererHearsOfIt) {
  MonthRuns totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"Jun", "2003"}, {INT64_MAX, 1, 0, 0});
  EXPECT_THROW(totals.Roll(KeyOf({"Jul", "2003"}), &renderer), Failure);
  EXPECT_TRUE(renderer.Events.empty());
}

TEST(ConnectionTotals, SumsPerNameInOrderOfFirstAppearanceAToZInAnyCase) {
  ConnectionTotals totals;
  totals.AddNamed("\"Uni Hamburg\"", {1, 1, 0, 0});
  totals.AddNamed("", {2, 0, 0, 0});
  totals.AddNamed("\"uni HAMBURG\"", {4, 0, 0, 0});
  totals.AddNamed("\"M\xFCnchen\"", {8, 0, 0, 0});
  totals.AddNamed("\"M\xDCnchen\"", {16, 0, 0, 0});  // a national letter keeps its case
  RecordingRenderer renderer;
  totals.Finish(renderer, {5, 5, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{"connection \"Uni Hamburg\" 5 6", "connection  2 2",
                                                       "connection \"M\xFCnchen\" 8 8",
                                                       "connection \"M\xDCnchen\" 16 16", "total 31 32", "end 5 5"}));
  ConnectionTotals full;
  full.AddNamed("x", {INT64_MAX, 0, 0, 0});
  EXPECT_THROW(full.AddNamed("y", {1, 0, 0, 0}), Failure) << "the total of all connections";
  EXPECT_EQ(full.Count(), 1u) << "the failing record adds nothing, not even its name";
}

TEST(DailyRuns, EndDaysAndMonthsInLogOrder) {
  MonthRuns totals(nullptr, RunRows::Days);
  RecordingRenderer renderer;
  auto count = [&](LinePeriod period, TrafficTotals line) { Count(totals, renderer, period, line); };
  count({"Nov", "2002", "30"}, {1, 0, 0, 0});
  count({"Nov", "2002", "30"}, {2, 0, 0, 0});
  count({"Nov", "2002", "29"}, {4, 0, 0, 0});
  count({"Nov", "2002", "30"}, {8, 0, 0, 0});  // a day that comes back
  count({"Dec", "2002", "30"}, {16, 0, 0, 0});  // the same day text in another month
  count({"Dec", "2003", "30"}, {32, 0, 0, 0});  // and in another year
  count({"", "", ""}, {64, 0, 0, 0});  // ends the day and the month, and no period is open
  count({"Jan", "2004", "01"}, {128, 0, 0, 0});
  totals.Finish(renderer, {8, 8, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{
                                 "day Nov 30 2002 3/0/0/0 3 0",
                                 "day Nov 29 2002 4/0/0/0 4 0",
                                 "day Nov 30 2002 8/0/0/0 8 0",
                                 "sum Nov 2002 15/0/0/0 15 0",
                                 "day Dec 30 2002 16/0/0/0 16 0",
                                 "sum Dec 2002 16/0/0/0 16 0",
                                 "day Dec 30 2003 32/0/0/0 32 0",
                                 "sum Dec 2003 32/0/0/0 32 0",
                                 "day Jan 01 2004 192/0/0/0 192 0",
                                 "sum Jan 2004 192/0/0/0 192 0",
                                 "end 8 8",
                             }));
  MonthRuns none(nullptr, RunRows::Days);
  RecordingRenderer empty;
  none.Finish(empty, {0, 0, 0});
  EXPECT_EQ(empty.Events, (std::vector<std::string>{"day    0/0/0/0 0 0", "sum   0/0/0/0 0 0", "end 0 0"}));
}

// A random stretch of records: few periods, so that they repeat; empty and short month
// texts; days in short runs, from a generator of their own (the stretch stays the same);
// names in any case, and none.
struct TestRecord {
  std::string Month, Year, Name;
  TrafficTotals Counters;
  std::string Day;
};

std::vector<TestRecord> RandomStretch(std::mt19937& random, std::size_t count) {
  const char* months[] = {"Jan", "Feb", "", "Ju"};
  const char* years[] = {"2002", "2003", ""};
  const char* names[] = {"\"net\"", "\"NET\"", "\"Uni\"", "", "x"};
  const char* days[] = {"07", "08", "", "7"};
  std::minstd_rand dayRandom(static_cast<unsigned>(count));
  std::vector<TestRecord> records;
  for (std::size_t i = 0; i < count; ++i)
    records.push_back({months[random() % 4],
                       years[random() % 3],
                       names[random() % 5],
                       {static_cast<std::int64_t>(random() % 1000) - 100, static_cast<std::int64_t>(random() % 1000),
                        static_cast<std::int64_t>(random() % 5000), static_cast<std::int64_t>(random() % 3)},
                       dayRandom() % 3 == 0 && i > 0 ? days[dayRandom() % 4] : ""});
  for (std::size_t i = 1; i < count; ++i)
    if (records[i].Day.empty()) records[i].Day = records[i - 1].Day;  // runs of a day
  return records;
}

// The records from first to last into a summary kept for a merge (nothing told yet), a
// summary made from args.
template <typename View, typename... Args>
View SummaryOf(const std::vector<TestRecord>& records, std::size_t first, std::size_t last, Args... args) {
  View view(args...);
  for (std::size_t i = first; i < last; ++i) {
    PeriodKey period = KeyOf({records[i].Month, records[i].Year, records[i].Day});
    view.Roll(period, nullptr);
    std::string line = "CN=" + records[i].Name + " DISC=";
    view.Add(records[i].Name.empty() ? "DISC=" : line, period, {records[i].Counters});
  }
  return view;
}

template <typename View>
std::vector<std::string> Told(View view) {
  RecordingRenderer renderer;
  view.Finish(renderer, {1, 1, 0});
  return renderer.Events;
}

// The summaries of the pieces of a stretch, merged in order, tell what the summary of the
// whole stretch tells: at every cut into two pieces and at random cuts into several, the
// empty pieces (a cut at either end, or two cuts at one place) changing nothing.
template <typename View, typename... Args>
void MergingEveryCutGivesTheWhole(Args... args) {
  std::mt19937 random(2003);
  for (int round = 0; round < 300; ++round) {
    std::vector<TestRecord> records = RandomStretch(random, random() % 30);
    std::vector<std::string> whole = Told(SummaryOf<View>(records, 0, records.size(), args...));
    for (std::size_t cut = 0; cut <= records.size(); ++cut) {
      View merged = SummaryOf<View>(records, 0, cut, args...);
      merged.Merge(SummaryOf<View>(records, cut, records.size(), args...));
      ASSERT_EQ(Told(std::move(merged)), whole) << "round " << round << ", cut at " << cut;
    }
    std::vector<std::size_t> cuts = {0, records.size()};
    for (int i = 0; i < 4; ++i) cuts.push_back(random() % (records.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    View merged(args...);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
      merged.Merge(SummaryOf<View>(records, cuts[i], cuts[i + 1], args...));
    ASSERT_EQ(Told(std::move(merged)), whole) << "round " << round << ", several pieces";
  }
}

TEST(MonthRuns, MergingEveryCutGivesTheWhole) { MergingEveryCutGivesTheWhole<MonthRuns>(); }
TEST(ConnectionTotals, MergingEveryCutGivesTheWhole) { MergingEveryCutGivesTheWhole<ConnectionTotals>(); }

// Tens of thousands of names, each spelled in any case, counted in pieces of every size
// (each in blocks of its own, as the pass counts them) and merged as the pass merges: past
// the growth of every table and chunk, the names and sums that a plain list of first
// spellings, looked up one by one, gives.
TEST(ConnectionTotals, ManyNamesMergedFromPiecesAreThoseOfOneList) {
  std::mt19937 random(1997);
  struct Named {
    std::string Key, Name;
    std::int64_t Received = 0;
  };
  std::vector<Named> list;
  std::map<std::string, std::size_t> found;
  ConnectionTotals kept;
  std::int64_t all = 0;
  for (int piece = 0; piece < 60; ++piece) {
    ConnectionTotals next{ConnectionTotals::InBlocks{}};
    CallTotals reach;
    for (int i = static_cast<int>(random() % (piece % 2 ? 3000 : 30)); i > 0; --i) {
      std::string name = "\"net " + std::to_string(random() % 30000) + "\"";
      for (char& c : name)
        if (random() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      CallTotals call;
      call.Received = static_cast<std::int64_t>(random() % 1000);
      next.AddNamed(name, call);
      AddReach(reach, call);
      std::string key = name;
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      auto [at, fresh] = found.emplace(key, list.size());
      if (fresh) list.push_back({key, name});
      list[at->second].Received += call.Received;
      all += call.Received;
    }
    ASSERT_TRUE(kept.MergesSafely(reach));
    RecordingRenderer none;
    ClosedRows closed;  // per connection, a piece closes no row
    kept.MergeAndTell(std::move(next), closed, none);
  }
  ASSERT_GT(list.size(), 20000u);
  std::vector<std::string> expected;
  for (const Named& named : list)
    expected.push_back("connection " + named.Name + " " + std::to_string(named.Received) + " " +
                       std::to_string(named.Received));
  expected.push_back("total " + std::to_string(all) + " " + std::to_string(all));
  expected.push_back("end 1 1");
  EXPECT_EQ(Told(std::move(kept)), expected);
}
TEST(DailyRuns, MergingEveryCutGivesTheWhole) {
  MergingEveryCutGivesTheWhole<MonthRuns>(static_cast<const Tariff*>(nullptr), RunRows::Days);
}

// What is told as the records come (the pass) is what the kept summary tells at the end.
void TellingRowsAsTheyEndGivesWhatTheSummaryTellsAtTheEnd(RunRows rows) {
  std::mt19937 random(1969);
  for (int round = 0; round < 300; ++round) {
    std::vector<TestRecord> records = RandomStretch(random, random() % 30);
    MonthRuns streamed(nullptr, rows);
    RecordingRenderer renderer;
    for (const TestRecord& record : records)
      Count(streamed, renderer, {record.Month, record.Year, record.Day}, record.Counters);
    streamed.Finish(renderer, {1, 1, 0});
    EXPECT_EQ(renderer.Events, Told(SummaryOf<MonthRuns>(records, 0, records.size(), nullptr, rows)))
        << "round " << round;
  }
}
TEST(MonthRuns, TellingRowsAsTheyEndGivesWhatTheSummaryTellsAtTheEnd) {
  TellingRowsAsTheyEndGivesWhatTheSummaryTellsAtTheEnd(RunRows::Months);
}
TEST(DailyRuns, TellingRowsAsTheyEndGivesWhatTheSummaryTellsAtTheEnd) {
  TellingRowsAsTheyEndGivesWhatTheSummaryTellsAtTheEnd(RunRows::Days);
}

TEST(BegunMinutes, CountsEveryBegunMinuteAndFailsBeyondTheRange) {
  struct Case {
    std::int64_t seconds, minutes;
  } cases[] = {{0, 0},     {1, 1},   {60, 1},    {61, 2},
               {3600, 60}, {-59, 0}, {-200, -2}, {INT64_MAX - 59, 153722867280912930}};
  for (const auto& c : cases) EXPECT_EQ(BegunMinutes(c.seconds), c.minutes) << c.seconds;
  EXPECT_THROW(BegunMinutes(INT64_MAX - 58), Failure);
}

TEST(MByteOf, RoundsTheExactQuotientHalfAwayFromZero) {
  struct Case {
    std::int64_t total, expected;
  } cases[] = {
      {0, 0},
      {524287, 0},
      {524288, 1},
      {1048575, 1},
      {1572864, 2},  // 1.5 MB
      {2621440, 3},  // 2.5 MB
      {-524287, 0},
      {-524288, -1},
      {-2621440, -3},
      {INT64_MAX, 8796093022208},
      {INT64_MIN, -8796093022208},
      // 1049041748047.4999990...: rounded at 18 significant digits it would show ...048
      {1100000000000655359, 1049041748047},
  };
  for (const auto& c : cases) EXPECT_EQ(MByteOf(c.total), c.expected) << c.total;
}

}  // namespace
}  // namespace zevranto
