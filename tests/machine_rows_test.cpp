// The rows of the machine formats: the numbers of the usual columns by straight code and any
// columns by their Values, and the period of a row from its texts.
#include "render/machine.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "io/document_sink.h"
#include "io/output.h"
#include "records/record_fields.h"
#include "render/escape.h"
#include "test_support.h"

namespace zevranto {
namespace {

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();

// The numbers as each column's name and Value give them, by printf.
std::string ColumnsByPrintf(const RowFigures& row, bool costs, bool json) {
  std::string text;
  for (const RowColumn& column : RowColumns(costs)) {
    text += json ? (text.empty() ? "\"" : ",\"") + std::string(column.Name) + "\":" : ",";
    char number[48];
    std::int64_t value = column.Value(row);
    if (column.Amount) {
      std::int64_t cents = Cents(value);
      std::snprintf(number, sizeof number, "%" PRId64 ".%02" PRId64, cents / 100, cents % 100);
    } else {
      std::snprintf(number, sizeof number, "%" PRId64, value);
    }
    text += number;
  }
  return text;
}

std::string Put(const RowNumbers& numbers, const RowFigures& row) {
  std::string room(numbers.Bound, '\0');
  room.resize(static_cast<std::size_t>(numbers.Put(room.data(), row) - room.data()));
  return room;
}

// Figures where a column could take another's value or a number be cut: every figure apart,
// the ends of 64 bits, negative, of every length, and costs that round.
std::vector<RowFigures> EdgeFigures() {
  std::vector<RowFigures> rows;
  auto add = [&](std::int64_t rx, std::int64_t tx, std::int64_t total, std::int64_t mbyte, std::int64_t seconds,
                 std::int64_t errors, Money cost) {
    RowFigures row;
    row.Totals.Received = rx;
    row.Totals.Sent = tx;
    row.Total = total;
    row.MByte = mbyte;
    row.Totals.Seconds = seconds;
    row.Totals.Errors = errors;
    row.Cost = cost;
    rows.push_back(row);
  };
  add(0, 0, 0, 0, 0, 0, 0);
  add(1, 2, 3, 4, 5, 6, 7);
  add(2214288, 369048, 2583336, 2, 3299, 0, 10749);
  add(kBottom, kTop, kBottom, kTop, kTop - 59, kBottom, kTop);
  add(kTop, kBottom, kTop, kBottom, kBottom, kTop, kTop - 49);
  add(-1, -9, -10, -99999999, -100000000, -123456789012, 50);
  add(99999999, 100000000, 9999999999999999, 10000000000000000, 999999999999999999, 1000000000000000000, 49);
  add(10, 99, 100, 9999, 10000, 12345678, 9999999);
  return rows;
}

// The straight code and the columns' Values write what printf does, and the usual columns
// of either form take the straight code.
TEST(RowNumbers, StraightAndByValuesAsPrintf) {
  for (bool costs : {false, true})
    for (bool json : {false, true}) {
      RowNumbers straight(costs, json), byValues(costs, json, false);
      EXPECT_TRUE(straight.Straight) << costs << json;
      EXPECT_FALSE(byValues.Straight);
      for (const RowFigures& row : EdgeFigures()) {
        std::string expected = ColumnsByPrintf(row, costs, json);
        EXPECT_EQ(Put(straight, row), expected) << costs << json;
        EXPECT_EQ(Put(byValues, row), expected) << costs << json;
      }
    }
}

// The period field of a row put together by the CSV renderer and the JSON renderer.
struct PeriodCase {
  std::string_view month, year, day;
};

// The document of one row of the case, as a renderer of a machine format writes it.
template <typename MachineRenderer>
std::string OneRowDocument(const PeriodCase& c, bool daily, bool yearRow) {
  Output out(Output::InMemory{});
  TemporaryPlace place;
  MachineRenderer renderer(out, place);
  ReportShape shape;
  shape.Daily = daily;
  renderer.Shape(shape);
  PeriodRow row;
  row.Month = yearRow ? std::string_view() : c.month;
  row.Year = c.year;
  row.Day = daily ? c.day : std::string_view();
  if (yearRow) renderer.YearEnded(row);
  else if (daily) renderer.DayEnded(row);
  else renderer.MonthEnded(row);
  RunStatistics statistics;
  statistics.LinesProcessed = 1;
  renderer.End(statistics);
  return std::string(out.Text());
}

std::string CsvPeriod(const PeriodCase& c, bool daily, bool yearRow) {
  std::string text = OneRowDocument<CsvRenderer>(c, daily, yearRow);
  std::string line = text.substr(text.find('\n') + 1);
  return line.substr(line.rfind(',') + 1, line.size() - line.rfind(',') - 2);
}

std::string JsonPeriod(const PeriodCase& c, bool daily, bool yearRow) {
  std::string text = OneRowDocument<JsonRenderer>(c, daily, yearRow);
  std::size_t at = text.find("\"period\":") + 9;
  return text.substr(at, text.find('}', at) - at);
}

// The period as the record's month, year and day make it: "YYYY-MM-DD", "YYYY-MM" or
// "YYYY" where the texts make a date of the calendar, nothing (in JSON null) otherwise.
TEST(MachineRows, PeriodAsTheMonthNumberOfTheTexts) {
  std::vector<PeriodCase> cases;
  for (std::string_view month : {"Jan", "Feb", "Jun", "Dec", "jan", "JAN", "Ja", "", "Janu", "Jxn",
                                 "\xe4"
                                 "an"})
    for (std::string_view year : {"2003", "2004", "1900", "2000", "0000", "9999", "203", "20031", "200x", " 003", ""})
      for (std::string_view day : {"01", "28", "29", "30", "31", "00", "32", "1", "ab", ""})
        cases.push_back({month, year, day});
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.month) + " " + std::string(c.day) + " " + std::string(c.year)));
    std::optional<MonthNumber> number = MonthNumber::FromPeriod({c.month, c.year});
    bool digits = MonthNumber::YearOfText(c.year) >= 0;
    std::string monthly = number ? number->Text() : c.month.empty() && digits ? std::string(c.year) : "";
    std::string daily = number && number->DayOf(c.day) ? number->Text() + "-" + std::string(c.day) : "";
    std::string yearly = digits ? std::string(c.year) : "";
    EXPECT_EQ(CsvPeriod(c, false, false), monthly);
    EXPECT_EQ(CsvPeriod(c, true, false), daily);
    EXPECT_EQ(CsvPeriod(c, false, true), yearly);
    auto quoted = [](const std::string& period) { return period.empty() ? "null" : '"' + period + '"'; };
    EXPECT_EQ(JsonPeriod(c, false, false), quoted(monthly));
    EXPECT_EQ(JsonPeriod(c, true, false), quoted(daily));
    EXPECT_EQ(JsonPeriod(c, false, true), quoted(yearly));
  }
}

// JSON's arrays stand in sinks of their own: where the bytes that a piece's rows left
// waiting in a thread's file are lost, the document fails before its first byte goes out,
// whichever array holds them (here the second one written).
TEST(MachineRows, AJsonDocumentWhosePieceRowsAreLostWritesNothing) {
  for (bool daily : {false, true}) {
    SCOPED_TRACE(daily ? "days, then months" : "months, then years");
    testing::TempDir dir;
    testing::CapturedOutput captured;
    TemporaryPlace place{dir.Path, dir.Path, 0};  // every array in its file from the first row
    JsonRenderer json(captured.Out, place);
    ReportShape shape;
    shape.Daily = daily;
    json.Shape(shape);
    PeriodRow row;
    row.Month = "Jan";
    row.Year = "2003";
    row.Day = daily ? "01" : "";
    if (daily) json.DayEnded(row);
    else json.MonthEnded(row);
    json.YearEnded(row);
    json.MonthSummed(row);
    std::unique_ptr<Renderer> piece = json.ForPiece(1);
    if (daily) piece->MonthSummed(row);
    else piece->YearEnded(row);
    // A file that takes no write: the piece's rows wait in it and are lost at the end.
    ::close(::open(dir.File("read-only").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    auto lost = std::make_shared<KeptFile>(::open(dir.File("read-only").c_str(), O_RDONLY | O_CLOEXEC));
    piece->KeepRowsIn(lost);
    ASSERT_GT(lost->End(), 0u) << "the piece's rows are not in the file";
    json.TakeRows(*piece);
    RunStatistics statistics;
    statistics.LinesProcessed = 1;
    EXPECT_THROW(json.End(statistics), Failure);
    EXPECT_EQ(captured.Written(), "");
  }
}

}  // namespace
}  // namespace zevranto
