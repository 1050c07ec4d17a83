#include "render/table.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

const DigitGrouping kDefault{NationalSeparators{}};

TEST(PrependTimeColumn, CountsBegunMinutes) {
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
    RowText row;
    PrependTimeColumn(row, kDefault, c.seconds);
    EXPECT_EQ(row.View(), c.expected) << c.seconds;
  }
}

TEST(PrependTimeColumn, SecondsBeyondTheRangeFailBeforeAnythingIsPut) {
  RowText row;
  row.Prepend("x");
  EXPECT_THROW(PrependTimeColumn(row, kDefault, INT64_MAX - 58), Failure);
  EXPECT_EQ(row.View(), "x");
}

TEST(RowText, AlignsRightAndNeverCuts) {
  struct Case {
    std::int64_t value;
    std::size_t width;
    std::string_view expected;
  } cases[] = {
      {12, 5, "   12"}, {123456, 3, "123456"}, {7, 0, "7"},
      {7, 1, "7"},      {7, 4, "   7"},        {1234567890, 40, "                              1234567890"},
  };
  for (const auto& c : cases) {
    RowText row;
    row.PrependZeroPadded(kDefault, c.value, 1, c.width);
    EXPECT_EQ(row.View(), c.expected);
  }
}

TEST(RowText, CountsAMultiByteSeparatorAsOneColumn) {
  RowText row;
  DigitGrouping french(NationalSeparators{"\u202F", ","});
  row.Prepend(" ");
  row.PrependGrouped(french, 1234, 7);
  EXPECT_EQ(row.View(), "  1\u202F234 ");
}

// The longest numbers a row can hold, with a separator of four bytes, fit (the sanitizer
// build would see an overrun).
TEST(RowText, HoldsARowOfTheLongestNumbers) {
  DigitGrouping wide(NationalSeparators{"\xF0\x9F\x98\x80", ","});
  RowText row;
  std::string expected;
  for (int field = 0; field < 7; ++field) {
    row.Prepend(" ");
    if (field % 3 == 0) {
      row.PrependGrouped(wide, -999999999999999999, 16);
      expected.insert(0, std::string(wide.FormatGrouped(-999999999999999999).View()) + " ");
    } else if (field % 3 == 1) {
      row.PrependGrouped(wide, INT64_MIN, 16);  // the general form
      expected.insert(0, std::string(wide.FormatGrouped(INT64_MIN).View()) + " ");
    } else {
      row.PrependZeroPadded(wide, -5, DigitGrouping::kMaxDigits, 16);
      expected.insert(0, "-" + std::string(DigitGrouping::kMaxDigits - 1, '0') + "5 ");
    }
  }
  EXPECT_EQ(row.View(), expected);
}

// The line of the first connection in a per-connection table.
std::string FirstRow(std::string_view name) {
  testing::CapturedOutput captured;
  TableRenderer table(captured.Out, kDefault, true);
  ConnectionRow row;
  static_cast<RowFigures&>(row) = FiguresOf({1234567, 2, 61, 4});
  row.Name = name;
  table.ConnectionsBegin({name});
  table.ConnectionEnded(row);
  std::string text = captured.Text();
  std::size_t second = text.find("\r\n", text.find("\r\n") + 2) + 2;  // after the header and its rule
  return text.substr(second, text.find("\r\n", second) + 2 - second);
}

// A label too long for the row's own room is its own statement; the row reads the same.
TEST(TableRenderer, ALabelOfAnyLengthStandsWholeBeforeItsNumbers) {
  std::string numbers = FirstRow("\"Net\"").substr(std::string("Connection").size());
  for (std::size_t length : {10, 64, 65, 300}) {
    std::string name(length, 'n');
    EXPECT_EQ(FirstRow(name), name + numbers) << length;
  }
}

}  // namespace
}  // namespace zevranto
