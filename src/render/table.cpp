#include "render/table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "io/terminal_text.h"
#include "months/sums.h"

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

void RowText::PrependAmount(const DigitGrouping& grouping, std::int64_t value, std::size_t width) {
  std::int64_t cents = Cents(value);  // a cost is never below 0
  PrependZeroPadded(grouping, cents % 100, 2, 0);
  Prepend(grouping.DecimalChar());
  std::size_t columns = 0;
  begin_ = static_cast<std::size_t>(grouping.PutGrouped(bytes_ + begin_, cents / 100, columns) - bytes_);
  Fill(columns + 3, width);  // the decimal character takes one column, whatever its bytes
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

constexpr std::string_view kBanner = "Zevranto beta 0.3 29-Jun-03 - Tarvik Connection Log Analyzer";
constexpr std::string_view kNotice = "Monthly traffic of the connection log named in isdn.cfg; no file is written.";

constexpr std::size_t kCostColumns = 12;
constexpr std::size_t kLabelColumns = 8;  // the classic table's label column

// The first column with days: "Sum Oct 2002", and "Oct 07 2002" filled to it.
constexpr std::size_t kDayLabelColumns = 12;

// Where each number ends in a row from Rx on: Rx, Tx, Total, MByte, the hours and minutes
// of Time, Errors, and the cents of Cost.
constexpr std::size_t kRxEnd = 16, kTxEnd = 31, kTotalEnd = 47, kMByteEnd = 55, kHoursEnd = 60, kMinutesEnd = 63,
                      kErrorsEnd = 70, kCostEnd = 83;

// Below these, a number's plain form fills its column at most: 999,999,999,999 in Rx, Tx
// and Total, 999,999 MByte, 9999:59 of begun minutes, 99,999 errors, a cost of 9,999,999.99.
constexpr std::uint64_t kTrafficBound = 1000000000000, kMByteBound = 1000000, kErrorsBound = 100000;
constexpr std::uint64_t kSecondsBound = 600000 * 60 - 59;
constexpr std::uint64_t kCostBound = 99999999950;  // ten-thousandths, rounded to 999,999,999 cents

[[gnu::const]] static bool Below(std::int64_t value, std::uint64_t bound) {
  return static_cast<std::uint64_t>(value) < bound;
}

bool FitsFixedRow(const RowFigures& figures, bool withCost) {
  const TrafficTotals& totals = figures.Totals;
  // One branch for the row: a negative value is beyond every bound as unsigned, and the
  // three columns of traffic share theirs.
  std::uint64_t traffic =
      std::max({static_cast<std::uint64_t>(totals.Received), static_cast<std::uint64_t>(totals.Sent),
                static_cast<std::uint64_t>(figures.Total)});
  return (traffic < kTrafficBound) & Below(figures.MByte, kMByteBound) & Below(totals.Seconds, kSecondsBound) &
         Below(totals.Errors, kErrorsBound) & Below(withCost ? figures.Cost : 0, kCostBound);
}

void TableRenderer::Shape(const ReportShape& shape) {
  shape_ = shape;
  perConnection_ = shape.PerConnection;
  daily_ = shape.Daily;
  labelColumns_ = daily_ ? kDayLabelColumns : kLabelColumns;
  cost_ = nullptr;
  for (const RowColumn& column : RowColumns(shape.Costs))
    if (column.Amount) cost_ = &column;
  costHeading_ = shape.Currency.empty() ? "Cost" : "Cost " + shape.Currency;
  costHeadingColumns_ = shape.Currency.empty() ? 4 : 5 + TerminalColumns(shape.Currency);
  MakeRules();
  fixedRows_ = grouping_.OneByteThousands() && grouping_.DecimalChar().size() == 1;
  std::string tail(cost_ ? kCostEnd : kErrorsEnd, ' ');
  tail[kHoursEnd] = ':';
  if (cost_ && fixedRows_) tail[kCostEnd - 3] = grouping_.DecimalChar()[0];
  tail += "\r\n";
  tailSize_ = tail.copy(tail_, sizeof tail_);
}

constexpr std::size_t kRuleRoom = 128;

TableRenderer::RuleLine TableRenderer::LineOf(const std::string& rule) {
  RuleLine line{rule + "\r\n", rule.size() + 2};
  if (line.Padded.size() < kRuleRoom) line.Padded.resize(kRuleRoom, ' ');
  return line;
}

void TableRenderer::MakeRules() {
  singleRule_ = Rule(kSingleRule);
  doubleRule_ = Rule(kDoubleRule);
  singleLine_ = LineOf(singleRule_);
  doubleLine_ = LineOf(doubleRule_);
}

void TableRenderer::WriteRuleLine(const RuleLine& line) {
  if (line.Size > kRuleRoom) return out_.Write({line.Padded.data(), line.Size});
  char* at = out_.Room(kRuleRoom);
  std::memcpy(at, line.Padded.data(), kRuleRoom);
  out_.Commit(line.Size);
}

void TableRenderer::Begin(const ReportShape& shape) {
  Shape(shape);
  out_.WriteLine(kBanner);
  out_.WriteLine(kNotice);
  out_.WriteLine("");
  if (shape.Records.Connection.Empty()) out_.WriteLine("All connections regardless of connection names:");
  else out_.WriteLine("Connections logged as \"" + shape.Records.Connection.Typed() + "\":");
  out_.WriteLine("");
}

void TableRenderer::LogNotFound(LookupError error) {
  if (error == LookupError::NoConfigFile) {
    out_.WriteLine("Error: isdn.cfg not found");
    out_.WriteLine("Comment: Zevranto must be run in Tarvik program directory");
  } else {
    out_.WriteLine("Error: Could not find LogFile entry in isdn.cfg");
  }
}

std::string TableRenderer::WithCost(std::string line, char rule) const {
  if (!cost_) return line;
  line += ' ';
  if (rule != ' ') return line.append(kCostColumns, rule);
  if (costHeadingColumns_ < kCostColumns) line.append(kCostColumns - costHeadingColumns_, ' ');
  return line + costHeading_;
}

std::string TableRenderer::HeaderLine(std::string_view heading) const {
  std::string line(heading);
  line.append(labelColumns_ - heading.size(), ' ');
  return WithCost(line + std::string(kHeader.substr(kLabelColumns)), ' ');
}

void TableRenderer::RowsBegin() {
  if (perConnection_) return;
  out_.WriteLine(HeaderLine(daily_ ? " Day" : kHeader.substr(0, kLabelColumns)));
  out_.WriteLine(doubleRule_);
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

// A label's bytes, in stores of fixed size for the short ones.
static void CopyLabel(char* at, std::string_view label) {
  std::size_t size = label.size();
  const char* from = label.data();
  if (size >= 8 && size <= 16) {  // two words, which may overlap
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(at, from, 4);
    std::memcpy(at + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) at[i] = from[i];
  }
}

[[gnu::always_inline]] inline void TableRenderer::PutFixedNumbers(char* tail, const RowFigures& figures) const {
  // Each value fits its column, so is below its bound; each is read once, as it is written.
  const DigitGrouping& grouping = grouping_;  // read once: a store of a byte may change a member
  const TrafficTotals& totals = figures.Totals;
  std::memcpy(tail, tail_, sizeof tail_);  // all of it, in a few stores of fixed size
  // From right to left: a number's leading word may set blanks over the end of the
  // column before it, which is written after it. The cents and the units, like the
  // minutes and the hours, come from the same value, so that neither waits for the other.
  if (cost_) {
    auto cost = static_cast<std::uint64_t>(figures.Cost + 50);  // half up: never below 0 here
    std::uint64_t cents = cost / 100, units = cost / 10000;
    std::memcpy(tail + kCostEnd - 2, kLeadingGroups.Bytes[cents - units * 100 + 100] + 2, 2);
    grouping.PutGroupedOverBlanks(tail + kCostEnd - 3, units);
  }
  grouping.PutSmallGroupedOverBlanks(tail + kErrorsEnd, static_cast<std::uint32_t>(totals.Errors));
  auto seconds = static_cast<std::uint32_t>(totals.Seconds + 59);  // of the begun minutes
  std::uint32_t minutes = seconds / 60, hours = seconds / 3600;
  std::memcpy(tail + kMinutesEnd - 2, kLeadingGroups.Bytes[minutes - hours * 60 + 100] + 2, 2);
  if (hours < 1000) {
    std::memcpy(tail + kHoursEnd - 4, kLeadingGroups.Bytes[hours], 4);
  } else {
    std::memcpy(tail + kHoursEnd - 4, kLeadingGroups.Bytes[hours / 100 + 100] + 2, 2);
    std::memcpy(tail + kHoursEnd - 2, kLeadingGroups.Bytes[hours % 100 + 100] + 2, 2);
  }
  grouping.PutSmallGroupedOverBlanks(tail + kMByteEnd, static_cast<std::uint32_t>(figures.MByte));
  grouping.PutGroupedOverBlanks(tail + kTotalEnd, static_cast<std::uint64_t>(figures.Total));
  grouping.PutGroupedOverBlanks(tail + kTxEnd, static_cast<std::uint64_t>(totals.Sent));
  grouping.PutGroupedOverBlanks(tail + kRxEnd, static_cast<std::uint64_t>(totals.Received));
}

bool TableRenderer::WriteFixedRow(std::string_view label, const RowFigures& figures) {
  if (!fixedRows_ || label.size() > RowText::kLabelRoom || !FitsFixedRow(figures, cost_ != nullptr)) return false;
  char* row = out_.Room(label.size() + sizeof tail_);
  CopyLabel(row, label);
  PutFixedNumbers(row + label.size(), figures);
  out_.Commit(label.size() + tailSize_);
  return true;
}

[[gnu::always_inline]] inline bool TableRenderer::WriteFixedPeriodRow(std::uint64_t first, std::uint64_t second,
                                                                      std::size_t size, const RowFigures& figures) {
  if (!fixedRows_ || !FitsFixedRow(figures, cost_ != nullptr)) return false;
  char* row = out_.Room(2 * sizeof first + sizeof tail_);
  std::memcpy(row, &first, sizeof first);
  std::memcpy(row + sizeof first, &second, sizeof second);  // the tail goes over what is beyond the label
  PutFixedNumbers(row + size, figures);
  out_.Commit(size + tailSize_);
  return true;
}

void TableRenderer::WriteGeneralRow(std::string_view label, const RowFigures& figures) {
  const TrafficTotals& totals = figures.Totals;
  std::int64_t total = figures.Total, mbyte = figures.MByte;
  // A label that fits goes into the row's statement; a longer one is a statement before it.
  bool labelInRow = label.size() <= RowText::kLabelRoom;
  if (!labelInRow) out_.Write(label);
  RowText row;
  row.Prepend("\r\n");
  if (cost_) {
    row.PrependAmount(grouping_, cost_->Value(figures), kCostColumns);
    row.Prepend(" ");
  }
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

// Up to most bytes of a label's text at at, byte by byte (they are few); returns how many.
static std::size_t PutShort(char* at, std::string_view text, std::size_t most) {
  std::size_t size = std::min(text.size(), most);
  for (std::size_t i = 0; i < size; ++i) at[i] = text[i];
  return size;
}

// The common labels are put together in words, their first byte the lowest: on a processor
// that stores a word so.
constexpr bool kLabelWords = std::endian::native == std::endian::little;

// The bytes of a text of two, three or four bytes, the first the lowest, read without a
// byte beyond them: a row's texts may stand in any string.
static std::uint64_t Word2(std::string_view text) {
  std::uint16_t bytes;
  std::memcpy(&bytes, text.data(), 2);
  return bytes;
}
static std::uint64_t Word3(std::string_view text) {
  return Word2(text) | std::uint64_t{static_cast<unsigned char>(text[2])} << 16;
}
static std::uint64_t Word4(std::string_view text) {
  std::uint32_t bytes;
  std::memcpy(&bytes, text.data(), 4);
  return bytes;
}

constexpr std::uint64_t kBlank = ' ';
constexpr std::uint64_t kSumWord = 'S' | 'u' << 8 | 'm' << 16 | kBlank << 24;  // "Sum "

// A day's or a month's label of at most 12 bytes, filled with blanks to the first column.
static std::string_view FilledDayLabel(char (&label)[16], std::size_t size) {
  for (; size < kDayLabelColumns; ++size) label[size] = ' ';
  return {label, size};
}

// The labels of texts of any size, and the rows that are not at fixed places: apart, so
// that the common row keeps no label of its own.
void TableRenderer::WriteLabelledRow(const PeriodRow& row, PeriodKind kind) {
  char label[16] = {'S', 'u', 'm', ' '};
  std::size_t size = 0;
  switch (kind) {
    case PeriodKind::Month:
      size = PutShort(label, row.Month, 4);
      label[size++] = ' ';
      size += PutShort(label + size, row.Year, 4);
      return WriteRow({label, size}, row);
    case PeriodKind::YearSum: size = 4 + PutShort(label + 4, row.Year, 4); return WriteRow({label, size}, row);
    case PeriodKind::Day:
      size = PutShort(label, row.Month, 3);
      label[size++] = ' ';
      size += PutShort(label + size, row.Day, 2);
      label[size++] = ' ';
      size += PutShort(label + size, row.Year, 4);
      return WriteRow(FilledDayLabel(label, size), row);
    case PeriodKind::MonthSum:
      size = 4 + PutShort(label + 4, row.Month, 3);
      label[size++] = ' ';
      size += PutShort(label + size, row.Year, 4);
      return WriteRow(FilledDayLabel(label, size), row);
  }
}

// "Jan 2003": the month text (at most three bytes), a blank and the year text (at most four).
void TableRenderer::MonthEnded(const PeriodRow& month) {
  if (!kLabelWords || month.Month.size() != 3 || month.Year.size() != 4 ||
      !WriteFixedPeriodRow(Word3(month.Month) | kBlank << 24 | Word4(month.Year) << 32, 0, 8, month))
    WriteLabelledRow(month, PeriodKind::Month);
}

void TableRenderer::YearEnded(const PeriodRow& year) {
  WriteRuleLine(singleLine_);
  if (!kLabelWords || year.Year.size() != 4 || !WriteFixedPeriodRow(kSumWord | Word4(year.Year) << 32, 0, 8, year))
    WriteLabelledRow(year, PeriodKind::YearSum);
  WriteRuleLine(doubleLine_);
}

std::unique_ptr<Renderer> TableRenderer::ForPiece(std::size_t rows) const {
  // A line a row, as wide as a rule, and the room that the last row asks for beyond its own
  // bytes: a text that outgrows its room is moved, and the old room unmapped, which stops
  // every processor of the process for a TLB flush.
  std::size_t room = rows * (doubleRule_.size() + 2) + 2 * sizeof tail_ + RowText::kLabelRoom;
  std::unique_ptr<TableRenderer> piece(
      new TableRenderer(std::make_unique<Output>(Output::InMemory{room}), grouping_, utf8Labels_));
  piece->Shape(shape_);
  return piece;
}

// The piece's text goes to the system as it stands.
void TableRenderer::TakeRows(Renderer& piece) { out_.WriteInPlace(static_cast<TableRenderer&>(piece).own_->Text()); }

// "Oct 07 2002": the month text, the day text and the year text, each cut from its columns.
void TableRenderer::DayEnded(const PeriodRow& day) {
  if (!kLabelWords || day.Month.size() != 3 || day.Day.size() != 2 || day.Year.size() != 4)
    return WriteLabelledRow(day, PeriodKind::Day);
  std::uint64_t year = Word4(day.Year);
  if (!WriteFixedPeriodRow(Word3(day.Month) | kBlank << 24 | Word2(day.Day) << 32 | kBlank << 48 | year << 56,
                           year >> 8 | kBlank << 24, kDayLabelColumns, day))
    WriteLabelledRow(day, PeriodKind::Day);
}

// "Sum Oct 2002", between the rules that the classic table draws around a year's Sum row.
void TableRenderer::MonthSummed(const PeriodRow& month) {
  WriteRuleLine(singleLine_);
  if (!kLabelWords || month.Month.size() != 3 || month.Year.size() != 4 ||
      !WriteFixedPeriodRow(kSumWord | Word3(month.Month) << 32 | kBlank << 56, Word4(month.Year), kDayLabelColumns,
                           month))
    WriteLabelledRow(month, PeriodKind::MonthSum);
  WriteRuleLine(doubleLine_);
}

constexpr std::string_view kConnectionHeading = "Connection";

// A name takes a column per byte, in either form.
static std::size_t LabelColumns(std::string_view name) { return name.empty() ? kNoNameLabel.size() : name.size(); }

std::string_view TableRenderer::FilledLabel(std::string_view name) {
  if (name.empty()) name = kNoNameLabel;
  label_.clear();
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (utf8Labels_ && byte >= 0x80) {
      label_ += static_cast<char>(0xC0 | (byte >> 6));
      label_ += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      label_ += c;
    }
  }
  if (name.size() < labelColumns_) label_.append(labelColumns_ - name.size(), ' ');
  return label_;
}

std::string TableRenderer::Rule(std::string_view classic) const {
  return WithCost(std::string(labelColumns_, classic[0]) + std::string(classic.substr(kLabelColumns)), classic[0]);
}

void TableRenderer::ConnectionsBegin(const std::vector<std::string_view>& names) {
  std::size_t longest = 0;
  for (std::string_view name : names) longest = std::max(longest, LabelColumns(name));
  labelColumns_ = std::max(kConnectionHeading.size(), std::min(longest, kMaxLabelColumns));
  MakeRules();
  out_.WriteLine(HeaderLine(kConnectionHeading));
  out_.WriteLine(doubleRule_);
}

void TableRenderer::ConnectionEnded(const ConnectionRow& row) { WriteRow(FilledLabel(row.Name), row); }

void TableRenderer::ConnectionsTotal(const ConnectionRow& total) {
  WriteRuleLine(singleLine_);
  WriteRow(FilledLabel("Total"), total);
  WriteRuleLine(doubleLine_);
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
