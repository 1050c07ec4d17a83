// The machine-readable forms: CSV, JSON and an SVG bar chart. Each keeps its whole document
// (the SVG its bars) in document sinks, in memory or beyond their bound in a temporary file,
// and writes it at the end, so that a run that fails writes nothing; numbers are raw
// integers, whatever the locale.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "io/document_sink.h"
#include "io/output.h"
#include "months/renderer.h"

namespace zevranto {

// Where a column's value comes from, as RowNumbers finds it by asking the column's Value.
enum class RowSource : std::uint8_t { Received, Sent, Total, MByte, Seconds, Minutes, Errors, Cost, Other };

// The numbers of a row, in the order of RowColumns, each after its text (in CSV a comma, in
// JSON its name after a comma but before the first), made once for a shape.
struct RowNumbers {
  std::span<const RowColumn> Columns;
  // Each text in room of at least kPiece bytes, so that a short one is copied in one move.
  static constexpr std::size_t kPiece = 16;
  std::vector<std::string> Before;
  std::vector<std::size_t> Sizes;  // of the texts
  std::vector<RowSource> Sources;  // of the columns
  // The columns are the usual ones in their usual order, their texts short: written by
  // straight code, not a call through each column's Value.
  bool Straight = false;
  std::size_t Bound = 0;  // the most bytes they take
  RowNumbers() = default;
  // Without straight, always by the columns' Values.
  RowNumbers(bool costs, bool json, bool straight = true);
  // At out, which has room for Bound bytes; returns their end.
  char* Put(char* out, const RowFigures& row) const;

 private:
  template <std::size_t... kColumn>
  char* PutStraight(char* out, const RowFigures& row, std::index_sequence<kColumn...>) const;
  std::string pieces_;  // the texts, each at kPiece times its column
};

class CsvRenderer final : public Renderer {
 public:
  CsvRenderer(Output& out, const TemporaryPlace& place) : out_(&out), rows_(place) {}
  void Shape(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void DayEnded(const PeriodRow& day) override;
  void MonthSummed(const PeriodRow& month) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;
  std::unique_ptr<Renderer> ForPiece(std::size_t rows) const override;
  void TakeRows(Renderer& piece) override;
  std::size_t HeldBytes() const override { return rows_.Memory().size(); }
  void ClearRows() override { rows_.Truncate(0); }
  void KeepRowsIn(std::shared_ptr<KeptFile>& file) override {
    if (document_) rows_.MoveInto(file, *document_);
  }
  void StretchBegins() override { stretch_ = rows_.Size(); }
  void DropStretch() override { rows_.Truncate(stretch_); }

 private:
  CsvRenderer() = default;  // a piece's: its rows in memory, never written
  // kind,year,month, with days ,day, then the numbers and the period.
  void AppendRow(std::string_view kind, const PeriodRow& row, bool month, bool day);
  ReportShape shape_;
  Output* out_ = nullptr;
  std::string header_;
  RowNumbers numbers_;
  DocumentSink rows_;
  const DocumentSink* document_ = nullptr;  // a piece's: the document that its rows go into
  std::uint64_t stretch_ = 0;
  bool costs_ = false;
  bool daily_ = false;
};

class JsonRenderer final : public Renderer {
 public:
  JsonRenderer(Output& out, const TemporaryPlace& place)
      : out_(&out), months_(place), years_(place), days_(place), connections_(place) {}
  void Shape(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void DayEnded(const PeriodRow& day) override;
  void MonthSummed(const PeriodRow& month) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;
  std::unique_ptr<Renderer> ForPiece(std::size_t rows) const override;
  void TakeRows(Renderer& piece) override;
  std::size_t HeldBytes() const override {
    return months_.Memory().size() + years_.Memory().size() + days_.Memory().size();
  }
  void ClearRows() override {
    for (DocumentSink* sink : {&months_, &years_, &days_}) sink->Truncate(0);
  }
  void KeepRowsIn(std::shared_ptr<KeptFile>& file) override {
    if (!model_) return;
    months_.MoveInto(file, model_->months_);
    years_.MoveInto(file, model_->years_);
    days_.MoveInto(file, model_->days_);
  }
  void StretchBegins() override { stretch_ = {months_.Size(), years_.Size(), days_.Size()}; }
  void DropStretch() override {
    months_.Truncate(stretch_[0]);
    years_.Truncate(stretch_[1]);
    days_.Truncate(stretch_[2]);
  }

 private:
  JsonRenderer() = default;  // a piece's: its elements in memory, never written
  void AppendPeriodRow(DocumentSink& array, const PeriodRow& row, bool month, bool day);
  ReportShape shape_;
  RowNumbers numbers_;
  Output* out_ = nullptr;
  std::optional<std::string> connection_;  // the name as typed on the command line, or none
  bool connectionUtf8_ = false;  // typed in UTF-8, not Latin-1
  std::string element_;  // the room of the total being put together
  // The arrays' elements, each after a comma, which the document leaves out before the first.
  DocumentSink months_, years_, days_, connections_;
  std::array<std::uint64_t, 3> stretch_{};  // of months_, years_ and days_
  const JsonRenderer* model_ = nullptr;  // a piece's: the renderer whose document its rows go into
  std::string total_;
  bool perConnection_ = false;
  bool daily_ = false;
  bool costs_ = false;
};

// A bar of MByte per month row (or per day, or per connection), its height from the exact
// bytes, the year under its months (the month and year under its days), an axis with
// grouped ticks, the connection and the range of months in the title; fixed size whatever
// the number of bars, no script, no external font.
class SvgRenderer final : public Renderer {
 public:
  // The bars are drawn at the end in batches of about batchBytes of kept bars, on drawingJobs
  // threads where there are several batches.
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  SvgRenderer(Output& out, const DigitGrouping& grouping, const TemporaryPlace& place, unsigned drawingJobs = 1,
              std::size_t batchBytes = kBatchBytes)
      : out_(&out),
        grouping_(grouping),
        place_(&place),
        bars_(place),
        drawingJobs_(drawingJobs),
        batchBytes_(std::max<std::size_t>(batchBytes, 1)) {}
  void Shape(const ReportShape& shape) override;
  std::unique_ptr<Renderer> ForPiece(std::size_t rows) const override;
  void TakeRows(Renderer& piece) override;
  void KeepRowsIn(std::shared_ptr<KeptFile>& file) override {
    if (document_) bars_.MoveInto(file, *document_);
  }
  std::size_t HeldBytes() const override { return bars_.Memory().size(); }
  void ClearRows() override {
    bars_.Truncate(0);
    count_ = low_ = high_ = 0;
    longest_ = 0;
  }
  void MonthEnded(const PeriodRow& month) override;
  void DayEnded(const PeriodRow& day) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void End(const RunStatistics& statistics) override;
  void StretchBegins() override { stretch_ = {bars_.Size(), count_, low_, high_}; }
  void DropStretch() override {
    bars_.Truncate(stretch_.Size);
    count_ = stretch_.Count;
    low_ = stretch_.Low;
    high_ = stretch_.High;
  }

 private:
  // A piece's: its bars in memory, never drawn.
  explicit SvgRenderer(const DigitGrouping& grouping) : grouping_(grouping) {}
  void Keep(std::string_view label, std::string_view group, std::int64_t bytes, std::int64_t mbyte);
  ReportShape shape_;
  Output* out_ = nullptr;
  const DigitGrouping& grouping_;
  const TemporaryPlace* place_ = nullptr;
  std::optional<std::string> connection_;
  bool connectionUtf8_ = false;  // typed in UTF-8, not Latin-1
  std::optional<MonthNumber> from_, to_;  // the range of months asked for
  // The bars as data, each its Total in bytes and its MByte, the sizes of its label (the
  // month text, the day text or the connection's name) and its group (the year, or a day's
  // month and year, under the bars that share it), and their bytes; the axis needs them all
  // before the first bar is drawn.
  DocumentSink bars_;
  const DocumentSink* document_ = nullptr;  // a piece's: the bars that its bars go after
  std::string record_;  // the bar being kept
  std::int64_t count_ = 0;
  std::size_t longest_ = 0;  // the largest bar as kept, in bytes
  std::int64_t low_ = 0, high_ = 0;  // whole MByte below the lowest bar and above the highest
  struct Kept {
    std::uint64_t Size;
    std::int64_t Count, Low, High;
  } stretch_{};  // where the stretch began
  bool perConnection_ = false;
  bool daily_ = false;
  unsigned drawingJobs_ = 1;
  std::size_t batchBytes_ = kBatchBytes;
};

}  // namespace zevranto
