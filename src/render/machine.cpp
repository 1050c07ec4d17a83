#include "render/machine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/platform.h"
#include "io/signals.h"
#include "months/sums.h"
#include "pass/pieces.h"
#include "records/record_fields.h"
#include "render/escape.h"

namespace zevranto {

// A number after out.
static void AppendNumber(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A text is put together at the start of room, made once for the longest it can be (and
// again only for a longer one), so that no piece of it checks the capacity.
static char* RoomFor(std::string& room, std::size_t bound) {
  if (room.size() < bound) room.resize(bound);
  return room.data();
}

static char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// The bytes at most of a number as it is (64 bits and a sign) or an amount.
constexpr std::size_t kNumberBound = std::max(kWholeBound, kCentsBound);
// The bytes at most of a period, "YYYY-MM-DD".
constexpr std::size_t kPeriodBound = MonthNumber::kTextBound + 3;
// The bytes at most of the fixed texts of a row around its texts and numbers.
constexpr std::size_t kRowTextBound = 64;

// A row's period at out: "YYYY-MM-DD" of a day (with days) of a valid month text, a day of
// that month and a four-digit year, "YYYY-MM" of a month of such texts, "YYYY" of a year
// (without a month) of such a year; nothing otherwise. It sorts where the month texts do not.
static char* PutRowPeriod(char* out, const PeriodRow& row, bool month, bool day) {
  int year = MonthNumber::YearOfText(row.Year);
  if (year < 0) return out;
  std::memcpy(out, row.Year.data(), 4);  // its size is the one checked
  if (!month || (!day && row.Month.empty())) return out + 4;  // an empty month text: a year's
  int number = MonthNumber::MonthOfText(row.Month);
  if (number == 0 || (day && MonthNumber::DayOfText(row.Day, year, number) == 0)) return out;
  out[4] = '-';
  out[5] = static_cast<char>('0' + number / 10);
  out[6] = static_cast<char>('0' + number % 10);
  if (!day) return out + 7;
  out[7] = '-';
  std::memcpy(out + 8, row.Day.data(), 2);  // its size is the one checked
  return out + 10;
}

static std::int64_t SourceValue(RowSource source, const RowFigures& row) {
  switch (source) {
    case RowSource::Received: return row.Totals.Received;
    case RowSource::Sent: return row.Totals.Sent;
    case RowSource::Total: return row.Total;
    case RowSource::MByte: return row.MByte;
    case RowSource::Seconds: return row.Totals.Seconds;
    case RowSource::Minutes: return row.Minutes();
    case RowSource::Errors: return row.Totals.Errors;
    case RowSource::Cost: return row.Cost;
    case RowSource::Other: break;
  }
  return 0;
}

// The figure that a column gives: the one that it gives of two rows whose figures all differ.
static RowSource SourceOf(const RowColumn& column) {
  auto probe = [](std::int64_t base) {
    RowFigures row;
    row.Totals.Received = base + 1;
    row.Totals.Sent = base + 2;
    row.Total = base + 3;
    row.MByte = base + 4;
    row.Totals.Seconds = (base + 1000) * 60;  // its minutes too differ from every other
    row.Totals.Errors = base + 7;
    row.Cost = base + 8;
    return row;
  };
  const RowFigures probes[] = {probe(0), probe(10)};
  for (auto source = RowSource::Received; source != RowSource::Other;
       source = static_cast<RowSource>(static_cast<int>(source) + 1)) {
    bool same = column.Amount == (source == RowSource::Cost);
    for (const RowFigures& row : probes) same = same && column.Value(row) == SourceValue(source, row);
    if (same) return source;
  }
  return RowSource::Other;
}

// The columns that RowColumns gives, in its order, as the straight code writes them: any
// other columns (or order) go by their Values.
constexpr RowSource kUsualSources[] = {RowSource::Received, RowSource::Sent,    RowSource::Total,  RowSource::MByte,
                                       RowSource::Seconds,  RowSource::Minutes, RowSource::Errors, RowSource::Cost};
constexpr std::size_t kUsualCount = std::size(kUsualSources);

RowNumbers::RowNumbers(bool costs, bool json, bool straight) : Columns(RowColumns(costs)) {
  for (const RowColumn& column : Columns) {
    std::string before = json ? std::string(Before.empty() ? "" : ",") + '"' + std::string(column.Name) + "\":" : ",";
    Sizes.push_back(before.size());
    before.resize(std::max(before.size(), kPiece));
    Bound += before.size() + kNumberBound;
    Before.push_back(std::move(before));
    Sources.push_back(SourceOf(column));
  }
  Straight = straight && (Columns.size() == kUsualCount || Columns.size() == kUsualCount - 1) &&
             std::equal(Sources.begin(), Sources.end(), kUsualSources) &&
             std::all_of(Sizes.begin(), Sizes.end(), [](std::size_t size) { return size <= kPiece; });
  for (const std::string& before : Before) pieces_.append(before, 0, kPiece);
}

template <std::size_t... kColumn>
char* RowNumbers::PutStraight(char* out, const RowFigures& row, std::index_sequence<kColumn...>) const {
  auto column = [&]<std::size_t kI>(std::integral_constant<std::size_t, kI>) {
    constexpr RowSource kSource = kUsualSources[kI];
    std::memcpy(out, pieces_.data() + kI * kPiece, kPiece);
    out += Sizes[kI];
    if constexpr (kSource == RowSource::Cost) out = PutCents(out, Cents(row.Cost));
    else out = PutWhole(out, SourceValue(kSource, row));
  };
  (column(std::integral_constant<std::size_t, kColumn>()), ...);
  return out;
}

// A number as it is; an amount (a cost, never below 0) rounded half away from zero to
// hundredths.
char* RowNumbers::Put(char* out, const RowFigures& row) const {
  if (Straight) {
    return Columns.size() == kUsualCount ? PutStraight(out, row, std::make_index_sequence<kUsualCount>())
                                         : PutStraight(out, row, std::make_index_sequence<kUsualCount - 1>());
  }
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    std::size_t size = Sizes[i];
    std::memcpy(out, Before[i].data(), size <= kPiece ? kPiece : size);  // a fixed size is one move
    out += size;
    std::int64_t value = Columns[i].Value(row);
    out = Columns[i].Amount ? PutCents(out, Cents(value)) : PutWhole(out, value);
  }
  return out;
}

// The header's names of the numbers.
static std::string CsvColumnNames(bool costs) {
  std::string names;
  for (const RowColumn& column : RowColumns(costs)) names.append(",").append(column.Name);
  return names;
}

void CsvRenderer::Shape(const ReportShape& shape) {
  shape_ = shape;
  costs_ = shape.Costs;
  daily_ = shape.Daily;
  header_ = shape.PerConnection ? "kind,connection" + CsvColumnNames(costs_) + "\n"
            : daily_            ? "kind,year,month,day" + CsvColumnNames(costs_) + ",period\n"
                                : "kind,year,month" + CsvColumnNames(costs_) + ",period\n";
  numbers_ = RowNumbers(costs_, false);
}

void CsvRenderer::AppendRow(std::string_view kind, const PeriodRow& row, bool month, bool day) {
  std::size_t bound = kRowTextBound + kind.size() + CsvFieldBound(row.Year.size()) + CsvFieldBound(row.Month.size()) +
                      CsvFieldBound(row.Day.size()) + numbers_.Bound + kPeriodBound;
  char* start = rows_.Room(bound);
  char* out = Put(start, kind);
  *out++ = ',';
  out = PutCsvField(out, row.Year);
  *out++ = ',';
  out = PutCsvField(out, row.Month);
  if (daily_) {
    *out++ = ',';
    out = PutCsvField(out, row.Day);
  }
  out = numbers_.Put(out, row);
  *out++ = ',';
  out = PutRowPeriod(out, row, month, day);
  *out++ = '\n';
  rows_.Commit(static_cast<std::size_t>(out - start));
}

void CsvRenderer::MonthEnded(const PeriodRow& month) { AppendRow("month", month, true, false); }
void CsvRenderer::YearEnded(const PeriodRow& year) { AppendRow("year", year, false, false); }
void CsvRenderer::DayEnded(const PeriodRow& day) { AppendRow("day", day, true, true); }
void CsvRenderer::MonthSummed(const PeriodRow& month) { MonthEnded(month); }

void CsvRenderer::ConnectionEnded(const ConnectionRow& row) {
  std::string_view name = ShownName(row.Name);
  char* start = rows_.Room(kRowTextBound + CsvFieldBound(name.size()) + numbers_.Bound);
  char* out = PutCsvField(Put(start, "connection,"), name);
  out = numbers_.Put(out, row);
  *out++ = '\n';
  rows_.Commit(static_cast<std::size_t>(out - start));
}

void CsvRenderer::ConnectionsTotal(const ConnectionRow& total) {
  char* start = rows_.Room(kRowTextBound + numbers_.Bound);
  char* out = numbers_.Put(Put(start, "total,"), total);
  *out++ = '\n';
  rows_.Commit(static_cast<std::size_t>(out - start));
}
// With no record counted there is only the header. The rows go out as they are, without a
// copy: a document of gigabytes would take seconds more, with no look at an interrupt.
void CsvRenderer::End(const RunStatistics& statistics) {
  out_->Write(header_);
  if (statistics.LinesProcessed > 0) rows_.WriteTo(*out_);
  DocumentSink::Release({&rows_});
}

// About the bytes of a row: of CSV, and of a JSON element.
constexpr std::size_t kCsvRowBytes = 80, kJsonElementBytes = 176;

std::unique_ptr<Renderer> CsvRenderer::ForPiece(std::size_t rows) const {
  std::unique_ptr<CsvRenderer> piece(new CsvRenderer());
  piece->Shape(shape_);
  piece->rows_.Reserve(rows * kCsvRowBytes);
  piece->document_ = &rows_;
  return piece;
}

void CsvRenderer::TakeRows(Renderer& piece) { rows_.Append(static_cast<CsvRenderer&>(piece).rows_); }

// {"year":...,"month":... (but for a year),"day":... (for a day), the numbers, "period":...},
// after a comma, wherever it stands (the document leaves out the first).
void JsonRenderer::AppendPeriodRow(DocumentSink& array, const PeriodRow& row, bool month, bool day) {
  std::size_t bound = kRowTextBound + JsonStringBound(row.Year.size()) + JsonStringBound(row.Month.size()) +
                      JsonStringBound(row.Day.size()) + numbers_.Bound + kPeriodBound;
  char* start = array.Room(bound);
  char* out = PutJsonString(Put(start, ",{\"year\":"), row.Year);
  if (month) out = PutJsonString(Put(out, ",\"month\":"), row.Month);
  if (day) out = PutJsonString(Put(out, ",\"day\":"), row.Day);
  *out++ = ',';
  out = numbers_.Put(out, row);
  out = Put(out, ",\"period\":");
  // A period's digits and dashes need no escape.
  char* period = out + 1;
  char* end = PutRowPeriod(period, row, month, day);
  if (end == period) {
    out = Put(out, "null");
  } else {
    *out = '"';
    out = end;
    *out++ = '"';
  }
  *out++ = '}';
  array.Commit(static_cast<std::size_t>(out - start));
}

void JsonRenderer::MonthEnded(const PeriodRow& month) { AppendPeriodRow(months_, month, true, false); }
void JsonRenderer::YearEnded(const PeriodRow& year) { AppendPeriodRow(years_, year, false, false); }
void JsonRenderer::DayEnded(const PeriodRow& day) { AppendPeriodRow(days_, day, true, true); }
void JsonRenderer::MonthSummed(const PeriodRow& month) { MonthEnded(month); }

void JsonRenderer::ConnectionEnded(const ConnectionRow& row) {
  std::string_view name = ShownName(row.Name);
  char* start = connections_.Room(kRowTextBound + JsonStringBound(name.size()) + numbers_.Bound);
  char* out = Put(start, ",{\"name\":");
  out = row.Name.empty() ? Put(out, "null") : PutJsonString(out, name);
  *out++ = ',';
  out = numbers_.Put(out, row);
  *out++ = '}';
  connections_.Commit(static_cast<std::size_t>(out - start));
}

void JsonRenderer::ConnectionsTotal(const ConnectionRow& total) {
  char* start = RoomFor(element_, numbers_.Bound);
  total_.append(start, numbers_.Put(start, total));
}

void JsonRenderer::Shape(const ReportShape& shape) {
  shape_ = shape;
  perConnection_ = shape.PerConnection;
  daily_ = shape.Daily;
  costs_ = shape.Costs;
  if (!shape.Records.Connection.Empty()) connection_ = shape.Records.Connection.Typed();
  connectionUtf8_ = shape.Records.Connection.TypedInUtf8();
  numbers_ = RowNumbers(costs_, true);
}

std::unique_ptr<Renderer> JsonRenderer::ForPiece(std::size_t rows) const {
  std::unique_ptr<JsonRenderer> piece(new JsonRenderer());
  piece->Shape(shape_);
  (daily_ ? piece->days_ : piece->months_).Reserve(rows * kJsonElementBytes);
  piece->model_ = this;
  return piece;
}

void JsonRenderer::TakeRows(Renderer& piece) {
  auto& rows = static_cast<JsonRenderer&>(piece);
  months_.Append(rows.months_);
  years_.Append(rows.years_);
  days_.Append(rows.days_);
}

// An array's elements without the comma before the first.
static void WriteElements(Output& out, const DocumentSink& elements) {
  if (!elements.Empty()) elements.WriteTo(out, 1);
}

// The document in its parts, the arrays from their sinks.
void JsonRenderer::End(const RunStatistics& statistics) {
  bool counted = statistics.LinesProcessed > 0;
  Output& out = *out_;
  // Bytes that waited in a file and are lost fail the run before the first array goes out.
  if (counted)
    for (const DocumentSink* sink : {&months_, &years_, &days_, &connections_}) sink->SettleFiles();
  std::string head = "{\"connection\":";
  if (connection_) AppendJsonString(head, *connection_, connectionUtf8_);
  else head += "null";
  if (perConnection_) {
    out.Write(head + ",\"connections\":[");
    if (counted) WriteElements(out, connections_);
    out.Write("],\"total\":{" + total_ + "}");
  } else if (daily_) {
    out.Write(head + ",\"days\":[");
    if (counted) WriteElements(out, days_);
    out.Write("],\"months\":[");
    if (counted) WriteElements(out, months_);
    out.Write("]");
  } else {
    out.Write(head + ",\"months\":[");
    if (counted) WriteElements(out, months_);
    out.Write("],\"years\":[");
    if (counted) WriteElements(out, years_);
    out.Write("]");
  }
  out.Write(",\"lines_read\":" + std::to_string(statistics.LinesRead) +
            ",\"lines_processed\":" + std::to_string(statistics.LinesProcessed) + "}\n");
  DocumentSink::Release({&months_, &years_, &days_, &connections_});
}

void SvgRenderer::Shape(const ReportShape& shape) {
  shape_ = shape;
  perConnection_ = shape.PerConnection;
  daily_ = shape.Daily;
  if (!shape.Records.Connection.Empty()) connection_ = shape.Records.Connection.Typed();
  connectionUtf8_ = shape.Records.Connection.TypedInUtf8();
  from_ = shape.Records.From;
  to_ = shape.Records.To;
}

void SvgRenderer::MonthEnded(const PeriodRow& month) { Keep(month.Month, month.Year, month.Total, month.MByte); }

void SvgRenderer::DayEnded(const PeriodRow& day) {
  std::string group = std::string(day.Month) + ' ' + std::string(day.Year);
  Keep(day.Day, group, day.Total, day.MByte);
}

void SvgRenderer::ConnectionEnded(const ConnectionRow& row) {
  Keep(row.Name.empty() ? kNoNameLabel : ShownName(row.Name), {}, row.Total, row.MByte);
}

namespace {

constexpr std::int64_t kWidth = 960, kHeight = 480;
constexpr std::int64_t kLeft = 90, kRight = 20, kTop = 60, kBottom = 80;
constexpr std::int64_t kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;

// The smallest of 1, 2, 5 times a power of ten that cuts the range into at most 8 steps.
std::int64_t TickStep(std::int64_t range) {
  for (std::int64_t power = 1;; power *= 10)
    for (std::int64_t factor : {1, 2, 5})
      if (factor * power * 8 >= range) return factor * power;
}

std::int64_t FloorTo(std::int64_t value, std::int64_t step) {
  std::int64_t q = value / step;
  if (value % step != 0 && value < 0) --q;
  return q * step;
}

std::int64_t CeilTo(std::int64_t value, std::int64_t step) { return -FloorTo(-value, step); }

// value / divisor rounded toward minus infinity.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  return value / divisor - (value % divisor != 0 && value < 0 ? 1 : 0);
}

__extension__ typedef __int128 Wide;

std::string Number(std::int64_t value) { return std::to_string(value); }

// A separator that is one byte beyond ASCII is a character of an old code page; a longer
// one is UTF-8 already.
void AppendSeparatedNumber(std::string& out, const NumberText& text) {
  std::string_view view = text.View();
  bool singleHighBytes = false;
  for (std::size_t i = 0; i < view.size(); ++i) {
    auto byte = static_cast<unsigned char>(view[i]);
    bool next = i + 1 < view.size() && static_cast<unsigned char>(view[i + 1]) >= 0x80;
    bool previous = i > 0 && static_cast<unsigned char>(view[i - 1]) >= 0x80;
    if (byte >= 0x80 && !next && !previous) singleHighBytes = true;
  }
  if (singleHighBytes) AppendXmlText(out, view);
  else out += view;
}

}  // namespace

// A coordinate given in hundredths of a pixel: "12", "12.5" or "12.05", after out.
static void AppendCoordinate(std::string& out, std::int64_t hundredths) {
  std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : hundredths;
  char text[32];
  char* end = text;
  if (hundredths < 0) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, magnitude / 100).ptr;
  std::uint64_t fraction = magnitude % 100;
  if (fraction != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) *end++ = static_cast<char>('0' + fraction % 10);
  }
  out.append(text, end);
}

static std::string Coordinate(std::int64_t hundredths) {
  std::string text;
  AppendCoordinate(text, hundredths);
  return text;
}

namespace {

constexpr std::int64_t kMiB = 1 << 20;

// A bar as it is kept: its figures and the sizes of the texts that follow it.
struct BarHead {
  std::int64_t Bytes, MByte;
  std::uint64_t LabelSize, GroupSize;
};

}  // namespace

std::unique_ptr<Renderer> SvgRenderer::ForPiece(std::size_t rows) const {
  std::unique_ptr<SvgRenderer> piece(new SvgRenderer(grouping_));
  piece->Shape(shape_);
  piece->bars_.Reserve(rows * (sizeof(BarHead) + 8));  // a label and a year
  piece->document_ = &bars_;
  return piece;
}

// The piece's bars after those kept, and the axis around them all.
void SvgRenderer::TakeRows(Renderer& piece) {
  auto& bars = static_cast<SvgRenderer&>(piece);
  bars_.Append(bars.bars_);
  longest_ = std::max(longest_, bars.longest_);
  count_ += bars.count_;
  low_ = std::min(low_, bars.low_);
  high_ = std::max(high_, bars.high_);
}

void SvgRenderer::Keep(std::string_view label, std::string_view group, std::int64_t bytes, std::int64_t mbyte) {
  BarHead head{bytes, mbyte, label.size(), group.size()};
  record_.assign(reinterpret_cast<const char*>(&head), sizeof head);
  record_ += label;
  record_ += group;
  bars_.Append(record_);
  longest_ = std::max(longest_, record_.size());
  ++count_;
  // The axis in whole MByte around the exact bytes of every bar.
  low_ = std::min(low_, FloorDiv(bytes, kMiB));
  if (bytes > 0) high_ = std::max(high_, (bytes - 1) / kMiB + 1);  // rounded up
}

namespace {

// What every bar needs to be drawn, known once all are kept: the slots across the plot
// and the heights, in hundredths of a pixel and integer arithmetic, so that the same log
// gives the same bytes.
struct BarPlot {
  std::int64_t Count = 0, AxisLow = 0, AxisHigh = 0;
  bool Daily = false;
  // Slot i runs from Left(i) to Left(i + 1).
  std::int64_t Left(std::int64_t i) const {
    return kLeft * 100 + i * kPlotWidth * 100 / std::max<std::int64_t>(Count, 1);
  }
  // A quotient of 64-bit values is taken in 64 bits: the same, and far quicker for millions of bars.
  std::int64_t YOfBytes(std::int64_t bytes) const {
    Wide above = static_cast<Wide>(AxisHigh) * kMiB - bytes;  // never below 0
    Wide range = static_cast<Wide>(AxisHigh - AxisLow) * kMiB;
    Wide scaled = above * kPlotHeight * 100;
    if (scaled <= INT64_MAX && range <= INT64_MAX)
      return kTop * 100 + static_cast<std::int64_t>(scaled) / static_cast<std::int64_t>(range);
    return static_cast<std::int64_t>(kTop * 100 + scaled / range);
  }
};

// Where a run of bars of one group begins within a batch of bars.
struct GroupStart {
  std::int64_t Index;
  std::string Group;
};

// The bars kept in raw (whole records), the first of them bar number first, drawn after
// out; the first bar of raw, and each whose group is not that of the bar before it, go
// into starts.
void DrawBars(const BarPlot& plot, std::string_view raw, std::int64_t first, std::string& out,
              std::vector<GroupStart>& starts) {
  const std::int64_t zero = plot.YOfBytes(0);
  std::string_view group;
  for (std::int64_t i = first; !raw.empty(); ++i) {
    BarHead head;
    std::memcpy(&head, raw.data(), sizeof head);
    std::string_view label = raw.substr(sizeof head, head.LabelSize);
    std::string_view barGroup = raw.substr(sizeof head + head.LabelSize, head.GroupSize);
    raw.remove_prefix(sizeof head + head.LabelSize + head.GroupSize);
    if (i == first || barGroup != group) starts.push_back({i, std::string(barGroup)});
    group = barGroup;
    std::int64_t slot = plot.Left(i + 1) - plot.Left(i), width = std::max<std::int64_t>(slot * 4 / 5, 1);
    std::int64_t at = plot.YOfBytes(head.Bytes);
    std::int64_t top = std::min(at, zero), height = at > zero ? at - zero : zero - at;
    if (head.Bytes != 0) height = std::max<std::int64_t>(height, 100);  // a bar that is there shows
    // Appended piece by piece: a chart of millions of bars makes no temporary strings.
    out += "<rect x=\"";
    AppendCoordinate(out, plot.Left(i) + (slot - width) / 2);
    out += "\" y=\"";
    AppendCoordinate(out, top);
    out += "\" width=\"";
    AppendCoordinate(out, width);
    out += "\" height=\"";
    AppendCoordinate(out, height);
    out += "\" fill=\"#3a6ea5\"><title>";
    AppendXmlText(out, label);
    if (!barGroup.empty()) {
      out += ' ';
      AppendXmlText(out, barGroup);
    }
    out += ": ";
    AppendNumber(out, head.MByte);
    out += " MByte</title></rect>\n";
    if (slot >= (plot.Daily ? 1600 : 2400)) {  // room for the label: two digits of a day, or three letters
      out += "<text x=\"";
      AppendCoordinate(out, (plot.Left(i) + plot.Left(i + 1)) / 2);
      out += "\" y=\"";
      AppendNumber(out, kTop + kPlotHeight + 16);
      out += "\" text-anchor=\"middle\" font-size=\"10\">";
      AppendXmlText(out, label);
      out += "</text>\n";
    }
  }
}

// The next whole bars of the kept ones from offset on, at most left of them, into raw:
// about batchBytes, and at least one bar however long its texts. Returns their count.
std::int64_t ReadBars(const DocumentSink& bars, std::uint64_t& offset, std::int64_t left, std::size_t batchBytes,
                      std::string& raw) {
  auto size = static_cast<std::size_t>(std::min<std::uint64_t>(batchBytes, bars.Size() - offset));
  raw.resize(size);
  bars.Read(offset, raw.data(), size);
  std::size_t used = 0;
  std::int64_t count = 0;
  for (BarHead head; count < left && used + sizeof head <= size; ++count) {
    std::memcpy(&head, raw.data() + used, sizeof head);
    std::uint64_t record = sizeof head + head.LabelSize + head.GroupSize;
    if (record > size - used) break;
    used += static_cast<std::size_t>(record);
  }
  if (count == 0 && left > 0) {  // a bar longer than a batch
    BarHead head;
    bars.Read(offset, reinterpret_cast<char*>(&head), sizeof head);
    used = static_cast<std::size_t>(sizeof head + head.LabelSize + head.GroupSize);
    raw.resize(used);
    bars.Read(offset, raw.data(), used);
    count = 1;
  }
  raw.resize(used);
  offset += used;
  return count;
}

// A batch of kept bars, the first of them bar number First, and once drawn its drawing and
// the groups it begins.
struct BarBatch {
  std::string Raw;
  std::int64_t First = 0;
  std::string Drawing;
  std::vector<GroupStart> Starts;

  void Draw(const BarPlot& plot) {
    Drawing.clear();
    Starts.clear();
    DrawBars(plot, Raw, First, Drawing, Starts);
  }
  // Room for any batch of at most batchBytes of kept bars, made at once: a bar's drawing
  // takes at most 400 bytes and 16 for each byte of its texts (the label twice and the group
  // once, a byte escaped in at most 8), and each bar keeps its head. False where memory runs out.
  bool MakeRoom(std::size_t batchBytes) {
    std::size_t bars = batchBytes / sizeof(BarHead) + 1;
    try {
      Raw.reserve(batchBytes);
      Drawing.reserve(bars * 400 + 16 * batchBytes);
      Starts.reserve(bars);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// Threads that draw batches of bars while the thread that writes takes their drawings in
// order: a ring of slots, each a batch. Memory that runs out in them is not the run's: that
// batch and those after it are drawn by the thread that writes, with the threads' memory
// back, as one job draws them.
class BarDrawers {
 public:
  struct Slot : BarBatch {
    std::uint64_t Offset = 0;  // of its bars among the kept ones
    std::exception_ptr Error;
    bool OutOfMemory = false;
    bool Ready = false;
  };

  // The threads there are draw; without any, the thread that writes does.
  BarDrawers(const BarPlot& plot, unsigned jobs) : plot_(plot), slots_(jobs + 2) {
    try {
      threads_ = std::make_unique<Thread[]>(jobs);
    } catch (const std::bad_alloc&) {
      return;
    }
    started_ = StartWithoutInterrupts(threads_.get(), jobs, kPieceThreadStack, [this](unsigned) { Work(); });
  }
  ~BarDrawers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (unsigned i = 0; i < started_; ++i) threads_[i].Join();
  }
  bool Started() const { return started_ > 0; }
  std::size_t Slots() const { return slots_.size(); }
  bool MakeRoom(std::size_t batchBytes) {
    for (Slot& slot : slots_)
      if (!slot.MakeRoom(batchBytes)) return false;
    return true;
  }
  // Slot k's bars may be filled once batch k - Slots() was taken.
  Slot& SlotOf(std::size_t k) { return slots_[k % slots_.size()]; }
  // A wake costs more than a batch's drawing on some machines: only a thread that waits is
  // woken, the one that writes only for the batch it waits for.
  void Hand(std::size_t k) {
    bool idle;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handed_ = k + 1;
      idle = idle_ > 0;
    }
    if (idle) work_.notify_one();
  }
  // Batch k, drawn; an interrupt ends the wait.
  Slot& Take(std::size_t k) {
    Slot& slot = SlotOf(k);
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = k;
    while (!done_.wait_for(lock, std::chrono::milliseconds(10), [&] { return slot.Ready; })) {
      lock.unlock();
      RaiseIfInterrupted();
      lock.lock();
    }
    awaited_ = kNone;
    slot.Ready = false;
    return slot;
  }

 private:
  void Work() {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        work_.wait(lock, [&] { return stop_ || next_ < handed_; });
        --idle_;
        if (stop_) return;
        k = next_++;
      }
      Slot& slot = SlotOf(k);
      try {
        slot.Error = nullptr;
        slot.OutOfMemory = false;
        slot.Draw(plot_);
      } catch (const std::bad_alloc&) {
        slot.OutOfMemory = true;
      } catch (...) {
        slot.Error = std::current_exception();
      }
      bool awaited;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.Ready = true;
        awaited = awaited_ == k;
      }
      if (awaited) done_.notify_one();
    }
  }

  ReserveKept kept_;  // outlives the threads
  const BarPlot& plot_;
  std::vector<Slot> slots_;
  std::unique_ptr<Thread[]> threads_;
  unsigned started_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t handed_ = 0, next_ = 0, awaited_ = kNone;
  unsigned idle_ = 0;
  bool stop_ = false;
};

}  // namespace

void SvgRenderer::End(const RunStatistics& statistics) {
  bool counted = statistics.LinesProcessed > 0;
  std::int64_t low = counted ? low_ : 0, high = counted ? high_ : 0;
  std::int64_t step = TickStep(std::max<std::int64_t>(high - low, 1));
  std::int64_t axisLow = FloorTo(low, step), axisHigh = std::max(CeilTo(high, step), axisLow + step);
  BarPlot plot;
  plot.Count = counted ? count_ : 0;
  plot.AxisLow = axisLow;
  plot.AxisHigh = axisHigh;
  plot.Daily = daily_;
  auto y = [&](std::int64_t mbyte) { return kTop + (axisHigh - mbyte) * kPlotHeight / (axisHigh - axisLow); };

  bars_.Settle();  // the bars' memory is given back first
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" + Number(kHeight) +
         "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + Number(kWidth / 2) + "\" y=\"30\" text-anchor=\"middle\" font-size=\"18\">";
  svg += perConnection_ ? "MByte per connection" : daily_ ? "MByte per day" : "MByte per month";
  if (connection_) {
    svg += " of connection \"";
    AppendXmlText(svg, *connection_, connectionUtf8_);
    svg += '"';
  } else {
    svg += " of all connections";
  }
  if (from_ && to_) svg += ", " + from_->Text() + " to " + to_->Text();
  else if (from_) svg += ", from " + from_->Text();
  else if (to_) svg += ", up to " + to_->Text();
  svg += "</text>\n";

  for (std::int64_t tick = axisLow; tick <= axisHigh; tick += step) {
    std::string at = Number(y(tick));
    svg += "<line x1=\"" + Number(kLeft - 5) + "\" y1=\"" + at + "\" x2=\"" + Number(kLeft + kPlotWidth) + "\" y2=\"" +
           at + "\" stroke=\"#dddddd\"/>\n";
    svg += "<text x=\"" + Number(kLeft - 8) + "\" y=\"" + Number(y(tick) + 4) + "\" text-anchor=\"end\">";
    AppendSeparatedNumber(svg, grouping_.FormatGrouped(tick));
    svg += "</text>\n";
  }

  // Each year under its months (a month and year under its days), where it does not run into
  // the one before: four digits or eight characters and a gap, in hundredths. They follow the
  // bars, and at most a few dozen fit.
  const std::int64_t groupLabelRoom = (daily_ ? 60 : 36) * 100;
  std::int64_t freeFrom = 0;
  std::string years;
  std::int64_t groupFirst = 0;  // the first bar of the group of bars that share a year
  std::string group;
  auto groupEnds = [&](std::int64_t last) {
    std::int64_t middle = (plot.Left(groupFirst) + plot.Left(last + 1)) / 2;
    if (!group.empty() && middle - groupLabelRoom / 2 >= freeFrom) {
      years += "<text x=\"" + Coordinate(middle) + "\" y=\"" + Number(kTop + kPlotHeight + 36) +
               "\" text-anchor=\"middle\">";
      AppendXmlText(years, group);
      years += "</text>\n";
      freeFrom = middle + groupLabelRoom / 2;
    }
  };

  // The bars, a batch at a time: on threads of their own where there are several batches.
  // No more threads than batches; where memory runs out for them, one thread draws.
  std::optional<BarDrawers> drawers;
  std::uint64_t batches = bars_.Size() / batchBytes_ + 1;
  try {
    if (drawingJobs_ > 1 && batches > 1)
      drawers.emplace(plot, static_cast<unsigned>(std::min<std::uint64_t>(drawingJobs_, batches)));
  } catch (const std::bad_alloc&) {
    drawers.reset();
  }
  if (drawers && !drawers->Started()) drawers.reset();
  BarBatch alone;  // the batch of the thread that writes, where it draws them itself
  // The drawing goes out as it is drawn where the room of every batch is made before the
  // first byte: then only an interrupt, or a failed read or write, leaves half a chart, as in
  // the copy of a document at the end. Else it goes into a sink of its own, and out when whole.
  bool direct = longest_ <= batchBytes_;
  if (direct && drawers && !drawers->MakeRoom(batchBytes_)) drawers.reset();
  if (direct && !drawers) direct = alone.MakeRoom(batchBytes_);
  if (direct) {
    try {
      years.reserve(4096);  // the few dozen labels
    } catch (const std::bad_alloc&) {
      direct = false;
    }
  }
  std::optional<DocumentSink> whole;
  if (!direct) whole.emplace(*place_);
  auto put = [&](const std::string& text) {
    if (whole) whole->Append(text);
    else out_->WriteInPlace(text);
  };
  // A batch's drawing after those before it, and the groups it begins.
  auto takeDrawn = [&](const BarBatch& batch) {
    for (const GroupStart& start : batch.Starts) {
      if (start.Index != 0 && start.Group == group) continue;
      if (start.Index > 0) groupEnds(start.Index - 1);
      groupFirst = start.Index;
      group = start.Group;
    }
    put(batch.Drawing);
  };
  put(svg);
  svg.clear();

  std::uint64_t offset = 0;
  std::int64_t handed = 0;
  if (drawers) {
    std::size_t filled = 0, taken = 0;
    bool shortOfMemory = false;  // no more batches are handed out: the rest is drawn below
    for (;;) {
      RaiseIfInterrupted();
      if (!shortOfMemory && handed < plot.Count && filled < taken + drawers->Slots()) {
        BarDrawers::Slot& slot = drawers->SlotOf(filled);
        slot.First = handed;
        slot.Offset = offset;
        try {
          handed += ReadBars(bars_, offset, plot.Count - handed, batchBytes_, slot.Raw);
        } catch (const std::bad_alloc&) {
          shortOfMemory = true;
          continue;
        }
        drawers->Hand(filled++);
        continue;
      }
      if (taken == filled) break;
      BarDrawers::Slot& slot = drawers->Take(taken++);
      if (slot.OutOfMemory) {
        handed = slot.First;
        offset = slot.Offset;
        break;
      }
      if (slot.Error) std::rethrow_exception(slot.Error);
      takeDrawn(slot);
    }
    drawers.reset();  // the threads' memory back, for the rest
  }
  while (handed < plot.Count) {
    RaiseIfInterrupted();
    alone.First = handed;
    handed += ReadBars(bars_, offset, plot.Count - handed, batchBytes_, alone.Raw);
    alone.Draw(plot);
    takeDrawn(alone);
  }

  std::int64_t zero = plot.YOfBytes(0);
  if (plot.Count > 0) groupEnds(plot.Count - 1);
  svg += years;
  if (plot.Count == 0) {
    svg += "<text x=\"" + Number(kLeft + kPlotWidth / 2) + "\" y=\"" + Number(kTop + kPlotHeight / 2) +
           "\" text-anchor=\"middle\" fill=\"#666666\">No record counted: nothing to draw</text>\n";
  }
  svg += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + Coordinate(zero) + "\" x2=\"" + Number(kLeft + kPlotWidth) +
         "\" y2=\"" + Coordinate(zero) + "\" stroke=\"#000000\"/>\n";
  svg += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + Number(kTop) + "\" x2=\"" + Number(kLeft) + "\" y2=\"" +
         Number(kTop + kPlotHeight) + "\" stroke=\"#000000\"/>\n";
  svg += "</svg>\n";
  put(svg);
  if (whole) whole->WriteTo(*out_);
  DocumentSink::Release({&bars_});
}

}  // namespace zevranto
