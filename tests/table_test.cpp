#include "render/table.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

const DigitGrouping kDefault{NationalSeparators{}};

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
  for (const auto& c : cases) {
    testing::CapturedOutput captured;
    WriteTimeColumn(captured.Out, kDefault, c.seconds);
    EXPECT_EQ(captured.Text(), c.expected) << c.seconds;
  }
}

TEST(WriteTimeColumn, SecondsBeyondTheRangeFailBeforeAnythingIsWritten) {
  testing::CapturedOutput captured;
  EXPECT_THROW(WriteTimeColumn(captured.Out, kDefault, INT64_MAX - 58), Failure);
  EXPECT_EQ(captured.Text(), "");
}

TEST(WriteField, AlignsRightAndNeverCuts) {
  struct Case {
    std::int64_t value;
    std::size_t width;
    std::string_view expected;
  } cases[] = {
      {12, 5, "   12"}, {123456, 3, "123456"}, {7, 0, "7"},
      {7, 1, "7"},      {7, 4, "   7"},        {1234567890, 40, "                              1234567890"},
  };
  for (const auto& c : cases) {
    testing::CapturedOutput captured;
    WriteField(captured.Out, kDefault.FormatZeroPadded(c.value, 1), c.width);
    EXPECT_EQ(captured.Text(), c.expected);
  }
}

TEST(WriteField, CountsAMultiByteSeparatorAsOneColumn) {
  testing::CapturedOutput captured;
  DigitGrouping french(NationalSeparators{"\u202F", ","});
  WriteField(captured.Out, french.FormatGrouped(1234), 7, " ");
  EXPECT_EQ(captured.Text(), "  1\u202F234 ");
}

}  // namespace
}  // namespace zevranto
