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

void RowText::Fill(std::size_t columns, std::size_t width) {
  if (columns >= width) return;
  std::size_t filling = width - columns;
  if (filling <= kFillRoom) std::memset(bytes_ + begin_ - kFillRoom, ' ', kFillRoom);
  else std::memset(bytes_ + begin_ - filling, ' ', filling);
  begin_ -= filling;
}

void RowText::PrependGrouped(const DigitGrouping& grouping, std::int64_t value, std::size_t width) {
  std::size_t columns = 0;
  begin_ = static_cast<std::size_t>(grouping.PutGrouped(bytes_ + begin_, value, columns) - bytes_);
  Fill(columns, width);
}

void RowText::PrependZeroPadded(const DigitGrouping& grouping, std::int64_t value, std::size_t digits,
                                std::size_t width) {
  std::size_t columns = 0;
  begin_ = static_cast<std::size_t>(grouping.PutZeroPadded(bytes_ + begin_, value, digits, columns) - bytes_);
  Fill(columns, width);
}

void RowText::Prepend(std::string_view text) {
  begin_ -= text.size();
  for (std::size_t i = 0; i < text.size(); ++i) bytes_[begin_ + i] = text[i];  // an empty text has no data
}

void PrependTimeColumn(RowText& row, const DigitGrouping& grouping, std::int64_t seconds) {
  std::int64_t minutes = BegunMinutes(seconds);  // truncated toward zero, like the hours
  row.PrependZeroPadded(grouping, minutes % 60, 2, 0);
  row.Prepend(":");
  row.PrependZeroPadded(grouping, minutes / 60, 1, 4);
}

void TableRenderer::Begin() {
  if (perConnection_) return;
  out_.WriteLine(kHeader);
  out_.WriteLine(kDoubleRule);
}

// Rx to MByte, before the text.
static void PrependTraffic(RowText& row, const DigitGrouping& grouping, const TrafficTotals& totals, std::int64_t total,
                           std::int64_t mbyte) {
  row.Prepend(" ");
  row.PrependGrouped(grouping, mbyte, 7);
  row.Prepend(" ");
  row.PrependGrouped(grouping, total, 16);
  row.PrependGrouped(grouping, totals.Sent, 15);
  row.PrependGrouped(grouping, totals.Received, 16);
}

void TableRenderer::WriteRow(std::string_view label, const TrafficTotals& totals, std::int64_t total,
                             std::int64_t mbyte) {
  // A label that fits goes into the row's statement; a longer one is a statement before it.
  bool labelInRow = label.size() <= RowText::kLabelRoom;
  if (!labelInRow) out_.Write(label);
  RowText row;
  row.Prepend("\r\n");
  row.PrependGrouped(grouping_, totals.Errors, 6);
  row.Prepend(" ");
  try {
    PrependTimeColumn(row, grouping_, totals.Seconds);
  } catch (...) {
    RowText traffic;  // the label and the columns up to MByte stand before the failure report
    PrependTraffic(traffic, grouping_, totals, total, mbyte);
    if (labelInRow) traffic.Prepend(label);
    out_.Write(traffic.View());
    throw;
  }
  PrependTraffic(row, grouping_, totals, total, mbyte);
  if (labelInRow) row.Prepend(label);
  out_.Write(row.View());
}

// "Jan 2003": the month text (at most three bytes), a blank and the year text (at most four).
void TableRenderer::MonthEnded(const PeriodRow& month) {
  char label[16];
  std::size_t size = month.Month.copy(label, 4);
  label[size++] = ' ';
  size += month.Year.copy(label + size, 4);
  WriteRow({label, size}, month.Totals, month.Total, month.MByte);
}

void TableRenderer::YearEnded(const PeriodRow& year) {
  out_.WriteLine(kSingleRule);
  char label[16] = {'S', 'u', 'm', ' '};
  std::size_t size = 4 + year.Year.copy(label + 4, 4);
  WriteRow({label, size}, year.Totals, year.Total, year.MByte);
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
