// The machine-readable forms: CSV, JSON and an SVG bar chart. Each keeps its whole document
// (the SVG its bars) in document sinks, in memory or beyond their bound in a temporary file,
// and writes it at the end, so that a run that fails writes nothing; numbers are raw
// integers, whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/number_text.h"
#include "io/document_sink.h"
#include "io/output.h"
#include "months/renderer.h"

namespace zevranto {

class CsvRenderer final : public Renderer {
 public:
  CsvRenderer(Output& out, const TemporaryPlace& place) : out_(out), rows_(place) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;

 private:
  Output& out_;
  std::string header_;
  std::string row_;  // the row being put together
  DocumentSink rows_;
  bool costs_ = false;
};

class JsonRenderer final : public Renderer {
 public:
  JsonRenderer(Output& out, const TemporaryPlace& place)
      : out_(out), months_(place), years_(place), connections_(place) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;

 private:
  Output& out_;
  std::optional<std::string> connection_;  // the name as typed on the command line, or none
  std::string element_;  // the element being put together
  DocumentSink months_, years_, connections_;  // the arrays' elements, each after a comma but the first
  std::string total_;
  bool perConnection_ = false;
  bool costs_ = false;
};

// A bar of MByte per month row (or per connection), its height from the exact bytes, the
// year under its months, an axis with grouped ticks, the connection and the range of
// months in the title; fixed size whatever the number of bars, no script, no external font.
class SvgRenderer final : public Renderer {
 public:
  SvgRenderer(Output& out, const DigitGrouping& grouping, const TemporaryPlace& place)
      : out_(out), grouping_(grouping), place_(place), bars_(place) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void End(const RunStatistics& statistics) override;

 private:
  struct Bar {
    std::string Label;  // the month text, or the connection's name
    std::string Group;  // the year; bars of one group stand together above it
    std::int64_t Bytes;  // the Total
    std::int64_t MByte;
  };
  void Keep(std::string_view label, std::string_view group, std::int64_t bytes, std::int64_t mbyte);
  Output& out_;
  const DigitGrouping& grouping_;
  const TemporaryPlace& place_;
  std::optional<std::string> connection_;
  std::optional<MonthNumber> from_, to_;  // the range of months asked for
  // The bars as data, each its Bytes and MByte, the sizes of its Label and Group and their
  // bytes; the axis needs them all before the first bar is drawn.
  DocumentSink bars_;
  std::string record_;  // the bar being kept
  std::int64_t count_ = 0;
  std::int64_t low_ = 0, high_ = 0;  // whole MByte below the lowest bar and above the highest
  bool perConnection_ = false;
};

}  // namespace zevranto
