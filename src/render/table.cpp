#include "render/table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "months/monthly_totals.h"

namespace zevranto {

constexpr std::string_view kHeader = " Month          Rx             Tx            Total       MByte   Time   Errors";
constexpr std::string_view kDoubleRule =
    "======== =============== ============== =============== ======= ======= ======";
constexpr std::string_view kSingleRule =
    "-------- --------------- -------------- --------------- ------- ------- ------";

void RowText::Field(const NumberText& number, std::size_t width, std::string_view suffix) {
  for (std::size_t shown = number.Columns(); shown < width; ++shown) bytes_[size_++] = ' ';
  Text(number.View());
  Text(suffix.substr(0, 2));
}

void RowText::Text(std::string_view text) {
  for (char c : text) bytes_[size_++] = c;  // a few bytes, and an empty text has no data
}

void AppendTimeColumn(RowText& row, const DigitGrouping& grouping, std::int64_t seconds) {
  std::int64_t minutes = BegunMinutes(seconds);  // truncated toward zero, like the hours
  row.Field(grouping.FormatZeroPadded(minutes / 60, 1), 4, ":");
  row.Field(grouping.FormatZeroPadded(minutes % 60, 2), 0);
}

void TableRenderer::Begin() {
  if (perConnection_) return;
  out_.WriteLine(kHeader);
  out_.WriteLine(kDoubleRule);
}

void TableRenderer::WriteRow(std::string_view label, const TrafficTotals& totals, std::int64_t total,
                             std::int64_t mbyte) {
  out_.Write(label);
  RowText row;
  row.Field(grouping_.FormatGrouped(totals.Received), 16);
  row.Field(grouping_.FormatGrouped(totals.Sent), 15);
  row.Field(grouping_.FormatGrouped(total), 16, " ");
  row.Field(grouping_.FormatGrouped(mbyte), 7, " ");
  try {
    AppendTimeColumn(row, grouping_, totals.Seconds);
  } catch (...) {
    out_.Write(row.View());  // the columns up to MByte stand before the failure report
    throw;
  }
  row.Text(" ");
  row.Field(grouping_.FormatGrouped(totals.Errors), 6, "\r\n");
  out_.Write(row.View());
}

void TableRenderer::MonthEnded(const PeriodRow& month) {
  label_.assign(month.Month);
  label_ += ' ';
  label_ += month.Year;
  WriteRow(label_, month.Totals, month.Total, month.MByte);
}

void TableRenderer::YearEnded(const PeriodRow& year) {
  out_.WriteLine(kSingleRule);
  label_.assign("Sum ");
  label_ += year.Year;
  WriteRow(label_, year.Totals, year.Total, year.MByte);
  out_.WriteLine(kDoubleRule);
}

constexpr std::string_view kNoConnection = "(none)";
constexpr std::string_view kConnectionHeading = "Connection";
constexpr std::size_t kLabelColumns = 8;  // the classic table's label column

// The label column widens to the longest label; every label is filled to its width.
void TableRenderer::ConnectionsEnded(const std::vector<ConnectionRow>& connections, const ConnectionRow& total) {
  std::size_t width = kConnectionHeading.size();
  for (const ConnectionRow& row : connections)
    width = std::max(width, row.Name.empty() ? kNoConnection.size() : row.Name.size());
  auto filled = [&](std::string_view label) {
    label_.assign(label);
    label_.append(width - label.size(), ' ');
    return std::string_view(label_);
  };
  auto rule = [&](std::string_view classic) {
    return std::string(width, classic[0]) + std::string(classic.substr(kLabelColumns));
  };
  out_.WriteLine(std::string(filled(kConnectionHeading)) + std::string(kHeader.substr(kLabelColumns)));
  out_.WriteLine(rule(kDoubleRule));
  for (const ConnectionRow& row : connections)
    WriteRow(filled(row.Name.empty() ? kNoConnection : row.Name), row.Totals, row.Total, row.MByte);
  out_.WriteLine(rule(kSingleRule));
  WriteRow(filled("Total"), total.Totals, total.Total, total.MByte);
  out_.WriteLine(rule(kDoubleRule));
}

void TableRenderer::End(const RunStatistics& statistics) {
  out_.WriteLine("");
  std::string line(grouping_.FormatGrouped(statistics.LinesRead).View());
  line += " lines read, ";
  line += grouping_.FormatGrouped(statistics.LinesProcessed).View();
  line += " lines processed, ";
  line += grouping_.FormatGrouped(statistics.ElapsedMilliseconds).View();
  line += " ms elapsed";
  out_.WriteLine(line);
}

}  // namespace zevranto
