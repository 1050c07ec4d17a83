#include "months/monthly_totals.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "months/connection_totals.h"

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
  void Begin() override { Events.push_back("begin"); }
  void MonthEnded(const PeriodRow& m) override {
    Events.push_back("month " + std::string(m.Month) + " " + std::string(m.Year) + " " + Numbers(m));
  }
  void YearEnded(const PeriodRow& y) override { Events.push_back("year " + std::string(y.Year) + " " + Numbers(y)); }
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

void Count(MonthlyTotals& totals, Renderer& renderer, LinePeriod period, TrafficTotals line) {
  RollPeriod(totals, renderer, period);
  AddLineTotals(totals, period, line);
}

TEST(MonthlyTotals, EndsMonthsAndYearsInLogOrder) {
  MonthlyTotals totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"Nov", "2002"}, {1048576, 0, 60, 1});
  Count(totals, renderer, {"Nov", "2002"}, {1, 2, 3, 4});
  Count(totals, renderer, {"Dec", "2002"}, {10, 0, 0, 0});
  Count(totals, renderer, {"Dec", "2003"}, {20, 0, 0, 0});  // the same month text in another year
  Count(totals, renderer, {"Jan", "2003"}, {30, 0, 0, 0});
  Count(totals, renderer, {"Dec", "2003"}, {40, 0, 0, 0});  // a month that comes back
  FinishMonths(totals, renderer, {7, 6, 0});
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
  MonthlyTotals none;
  RecordingRenderer empty;
  FinishMonths(none, empty, {0, 0, 0});
  EXPECT_EQ(empty.Events, (std::vector<std::string>{"month   0/0/0/0 0 0", "year  0/0/0/0 0 0", "end 0 0"}));

  MonthlyTotals totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"", ""}, {1, 0, 0, 0});
  Count(totals, renderer, {"Jun", "2003"}, {2, 0, 0, 0});
  EXPECT_TRUE(renderer.Events.empty()) << "no period was open";
  Count(totals, renderer, {"", ""}, {4, 0, 0, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{"month Jun 2003 3/0/0/0 3 0", "year 2003 3/0/0/0 3 0"}));
}

TEST(MonthlyTotals, ASumBeyondTheRangeFailsAndAddsNothing) {
  MonthlyTotals totals;
  AddLineTotals(totals, {"Jun", "2003"}, {INT64_MAX, 0, 0, 0});
  try {
    AddLineTotals(totals, {"Jul", "2003"}, {1, 0, 0, 0});
    ADD_FAILURE() << "the sum wrapped";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Class, FailureClass::EInvalidOp);
    EXPECT_EQ(failure.Message, "Invalid floating point operation");
  }
  EXPECT_EQ(totals.Month.Received, INT64_MAX);
  EXPECT_TRUE(totals.Prev == KeyOf({"Jun", "2003"})) << "the period stays that of the last record added";
}

TEST(MonthlyTotals, ARowTotalBeyondTheRangeFailsBeforeTheRendererHearsOfIt) {
  MonthlyTotals totals;
  RecordingRenderer renderer;
  Count(totals, renderer, {"Jun", "2003"}, {INT64_MAX, 1, 0, 0});
  EXPECT_THROW(RollPeriod(totals, renderer, {"Jul", "2003"}), Failure);
  EXPECT_TRUE(renderer.Events.empty());
}

TEST(ConnectionTotals, SumsPerNameInOrderOfFirstAppearanceAToZInAnyCase) {
  ConnectionTotals totals;
  AddConnectionTotals(totals, "\"Uni Hamburg\"", {1, 1, 0, 0});
  AddConnectionTotals(totals, "", {2, 0, 0, 0});
  AddConnectionTotals(totals, "\"uni HAMBURG\"", {4, 0, 0, 0});
  AddConnectionTotals(totals, "\"M\xFCnchen\"", {8, 0, 0, 0});
  AddConnectionTotals(totals, "\"M\xDCnchen\"", {16, 0, 0, 0});  // a national letter keeps its case
  RecordingRenderer renderer;
  FinishConnections(totals, renderer, {5, 5, 0});
  EXPECT_EQ(renderer.Events, (std::vector<std::string>{"connection \"Uni Hamburg\" 5 6", "connection  2 2",
                                                       "connection \"M\xFCnchen\" 8 8",
                                                       "connection \"M\xDCnchen\" 16 16", "total 31 32", "end 5 5"}));
  ConnectionTotals full;
  AddConnectionTotals(full, "x", {INT64_MAX, 0, 0, 0});
  EXPECT_THROW(AddConnectionTotals(full, "y", {1, 0, 0, 0}), Failure) << "the total of all connections";
  EXPECT_EQ(full.Entries.size(), 1u) << "the failing record adds nothing, not even its name";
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
