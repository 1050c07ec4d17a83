/*
 * Checks the monthly report's arithmetic and printing at the edges of the 64-bit range. Counters
 * are added up, seconds become begun minutes and totals become rounded megabytes; where a sum
 * would leave the range, a Failure is expected instead of a wrapped number. Printed text is read
 * back from a captured console.
 */
#include "stats/monthly_report.h"

#include <gtest/gtest.h>

#include "run/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

// The results fit adding 59 and dividing by 60, truncated towards zero: 61 gives 120 / 60 = 2, and
// -200 gives -141 / 60 = -2, which keeps its sign after the colon.
TEST(WriteTimeColumn, CountsBegunMinutes) {
  struct Case {
    std::int64_t seconds;
    std::string_view expected;
  } cases[] = {
      {0, "   0:00"},
      {1, "   0:01"},
      {60, "   0:01"},
      {61, "   0:02"},
      {3540, "   0:59"},
      {3541, "   1:00"},
      {3600, "   1:00"},
      {3601, "   1:01"},
      {35999940, "9999:59"},
      {36000000, "10000:00"},
      {-59, "   0:00"},
      {-200, "   0:-02"},
      {INT64_MAX - 59, "2562047788015215:30"},
  };
  NationalSeparators separators;
  for (const auto& c : cases) {
    testing::CapturedConsole console;
    WriteTimeColumn({console.Out, separators}, c.seconds);
    EXPECT_EQ(console.Text(), c.expected) << c.seconds;
  }
}

// Adding 59 here passes INT64_MAX by one; the table above ends at the last value that fits.
TEST(WriteTimeColumn, SecondsBeyondTheRangeFail) {
  testing::CapturedConsole console;
  NationalSeparators separators;
  EXPECT_THROW(WriteTimeColumn({console.Out, separators}, INT64_MAX - 58), Failure);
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

TEST(AddLineTotals, FailsInsteadOfWrapping) {
  MonthlyReport report;
  AddLineTotals(report, "Jun", "2003", {INT64_MAX, 0, 0, 0});
  EXPECT_EQ(report.PrevMonth, "Jun");
  try {
    // The same month and year again, so this 1 meets a sum already at INT64_MAX.
    AddLineTotals(report, "Jun", "2003", {1, 0, 0, 0});
    ADD_FAILURE() << "the sum wrapped";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Class, FailureClass::EInvalidOp);
    EXPECT_EQ(failure.Message, "Invalid floating point operation");
  }
}

TEST(PrintTotalsRow, ATotalBeyondTheRangeFailsBeforeTheRowIsWritten) {
  MonthlyReport report;
  report.PrevMonth = "Jun";
  report.PrevYear = "2003";
  testing::CapturedConsole console;
  NationalSeparators separators;
  // Each counter fits alone; only adding the first two into the row's total overflows.
  EXPECT_THROW(PrintTotalsRow(report, {console.Out, separators}, {INT64_MAX, 1, 0, 0}, false), Failure);
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace zevranto
