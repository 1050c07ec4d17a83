#include "render/table.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

const DigitGrouping kDefault{NationalSeparators{}};

// A table told a report's shape, whose rows stay in memory.
struct ShapedTable {
  Output Out{Output::InMemory{}};
  TableRenderer Table;
  ShapedTable(const DigitGrouping& grouping, bool costs, bool daily) : Table(Out, grouping) {
    ReportShape shape;
    shape.Costs = costs;
    shape.Daily = daily;
    Table.Shape(shape);
  }
};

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

// The row as the general code puts it together, number by number: the oracle of the rows
// that the table writes at fixed places.
std::string GeneralRow(const DigitGrouping& grouping, std::string_view label, const RowFigures& figures,
                       bool withCost) {
  RowText row;
  row.Prepend("\r\n");
  if (withCost) {
    row.PrependAmount(grouping, figures.Cost, 12);
    row.Prepend(" ");
  }
  row.PrependGrouped(grouping, figures.Totals.Errors, 6);
  row.Prepend(" ");
  PrependTimeColumn(row, grouping, figures.Totals.Seconds);
  row.Prepend(" ");
  row.PrependGrouped(grouping, figures.MByte, 7);
  row.Prepend(" ");
  row.PrependGrouped(grouping, figures.Total, 16);
  row.PrependGrouped(grouping, figures.Totals.Sent, 15);
  row.PrependGrouped(grouping, figures.Totals.Received, 16);
  row.Prepend(label);
  return std::string(row.View());
}

struct SeparatorsCase {
  std::string Name;
  NationalSeparators Separators;
};

void PrintTo(const SeparatorsCase& c, std::ostream* out) { *out << c.Name; }

class RowsAtFixedPlaces : public ::testing::TestWithParam<SeparatorsCase> {};

// Each column at the edges of its fast form (0, 999, 1000, 10^k - 1, 10^k, its widest, the
// first value that overflows it, negative, the extremes), the others at a plain value, with
// and without a cost column: a month's row and a day's read as the general code puts them.
TEST_P(RowsAtFixedPlaces, ReadAsTheGeneralCodeWritesThem) {
  const DigitGrouping grouping(GetParam().Separators);
  std::vector<std::int64_t> edges = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 59, 60, 61, 3599, 3600};
  for (std::int64_t power = 100000;; power *= 10) {
    edges.push_back(power - 1);
    edges.push_back(power);
    if (power == 1000000000000000000) break;
  }
  // The last seconds of 9999:59 and the first beyond, the last cost of 9,999,999.99 and the first beyond.
  edges.insert(edges.end(), {35999940, 35999941, 35999999, 36000000, 99999999949, 99999999950, 99999999999});
  edges.insert(edges.end(), {-1, -999, -1000, -1000000000000, -999999999999999999, INT64_MAX, INT64_MIN});
  std::size_t fixed = 0, general = 0;
  for (bool withCost : {false, true}) {
    for (bool daily : {false, true}) {
      for (std::size_t column = 0; column < 7; ++column) {
        for (std::int64_t edge : edges) {
          TrafficTotals totals{1234, 5678, 61, 2};
          std::int64_t* counters[] = {&totals.Received, &totals.Sent, &totals.Seconds, &totals.Errors};
          if (column < 4) *counters[column] = edge;
          if (column < 2 && (edge == INT64_MIN || edge == INT64_MAX)) continue;  // Total beyond the range
          RowFigures figures = FiguresOf(totals);
          figures.Cost = 123456;
          // The cost, Total and MByte as a renderer may be told them, whatever the sums.
          std::int64_t* derived[] = {&figures.Cost, &figures.Total, &figures.MByte};
          if (column >= 4) *derived[column - 4] = edge;
          if (column == 4 && (edge < 0 || !withCost)) continue;  // a cost is never below 0
          if (column == 2 && edge > INT64_MAX - 59) continue;  // Time fails, before the row stands
          (FitsFixedRow(figures, withCost) ? fixed : general) += 1;
          ShapedTable shaped(grouping, withCost, daily);
          Output& out = shaped.Out;
          TableRenderer& table = shaped.Table;
          PeriodRow row;
          static_cast<RowFigures&>(row) = figures;
          row.Month = "Oct";
          row.Year = "2002";
          row.Day = "07";
          std::string label = daily ? "Oct 07 2002 " : "Oct 2002";
          if (daily) table.DayEnded(row);
          else table.MonthEnded(row);
          EXPECT_EQ(out.Text(), GeneralRow(grouping, label, figures, withCost))
              << "column " << column << " at " << edge << (withCost ? " with a cost" : "") << (daily ? " daily" : "");
        }
      }
    }
  }
  EXPECT_GT(fixed, 100u);
  EXPECT_GT(general, 100u);
}

// A text in memory of its own size, so that a read beyond it is seen by the sanitizer.
class ExactText {
 public:
  explicit ExactText(std::string_view text) : bytes_(new char[text.size() + 1]), size_(text.size()) {
    text.copy(bytes_.get(), size_);
  }
  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;  // one byte more, never read, for an empty text's own address
  std::size_t size_;
};

// Every kind of period row, with texts of every size from none to one beyond their columns
// (the common ones put together in words, the rest byte by byte), in a row that fits and
// in one that does not: the label and the numbers read as the general code puts them, and
// a Sum row stands between its rules.
TEST_P(RowsAtFixedPlaces, LabelsOfTextsOfEverySizeReadAsTheGeneralCodeWritesThem) {
  const DigitGrouping grouping(GetParam().Separators);
  enum Kind { Month, YearSum, Day, MonthSum };
  for (bool withCost : {false, true}) {
    for (Kind kind : {Month, YearSum, Day, MonthSum}) {
      bool daily = kind == Day || kind == MonthSum;
      for (std::size_t monthSize = 0; monthSize <= 5; ++monthSize) {
        for (std::size_t daySize = 0; daySize <= 3; ++daySize) {
          for (std::size_t yearSize = 0; yearSize <= 5; ++yearSize) {
            for (std::int64_t received : {std::int64_t{999999}, std::int64_t{1000000000000}}) {
              ExactText month(std::string_view("Octob", monthSize)), day(std::string_view("079", daySize)),
                  year(std::string_view("20029", yearSize));
              RowFigures figures = FiguresOf({received, 5678, 61, 2});
              figures.Cost = 123456;
              PeriodRow row;
              static_cast<RowFigures&>(row) = figures;
              row.Month = month.View();
              row.Day = day.View();
              row.Year = year.View();
              std::string label;
              std::string_view cutYear = row.Year.substr(0, 4);
              if (kind == Month) label = std::string(row.Month.substr(0, 4)) + " " + std::string(cutYear);
              if (kind == YearSum) label = "Sum " + std::string(cutYear);
              if (kind == Day)
                label = std::string(row.Month.substr(0, 3)) + " " + std::string(row.Day.substr(0, 2)) + " " +
                        std::string(cutYear);
              if (kind == MonthSum) label = "Sum " + std::string(row.Month.substr(0, 3)) + " " + std::string(cutYear);
              if (daily) label.resize(std::max<std::size_t>(label.size(), 12), ' ');

              ShapedTable shaped(grouping, withCost, daily);
              Output& out = shaped.Out;
              TableRenderer& table = shaped.Table;
              if (kind == Month) table.MonthEnded(row);
              if (kind == YearSum) table.YearEnded(row);
              if (kind == Day) table.DayEnded(row);
              if (kind == MonthSum) table.MonthSummed(row);
              std::string text(out.Text());
              if (kind == YearSum || kind == MonthSum) {  // the rules around it, each a line
                std::size_t first = text.find("\r\n") + 2, last = text.rfind("\r\n", text.size() - 3) + 2;
                ASSERT_LT(first, last) << text;
                EXPECT_EQ(text[0], '-');
                EXPECT_EQ(text[last], '=');
                text = text.substr(first, last - first);
              }
              EXPECT_EQ(text, GeneralRow(grouping, label, figures, withCost))
                  << "kind " << kind << ", texts of " << monthSize << ", " << daySize << " and " << yearSize << " bytes"
                  << (withCost ? " with a cost" : "") << ", Rx " << received;
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, RowsAtFixedPlaces,
                         ::testing::Values(SeparatorsCase{"comma_and_point", {",", "."}},
                                           SeparatorsCase{"point_and_comma", {".", ","}},
                                           SeparatorsCase{"no_thousands_separator", {"", ","}},
                                           SeparatorsCase{"two_byte_separator", {"\u00A0", ","}},
                                           SeparatorsCase{"four_byte_separator", {"\xF0\x9F\x98\x80", "."}},
                                           SeparatorsCase{"two_byte_decimal_character", {".", "\u066B"}}),
                         [](const ::testing::TestParamInfo<SeparatorsCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace zevranto
