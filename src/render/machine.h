// The machine-readable forms: CSV, JSON and an SVG bar chart. Each keeps its whole document
// in memory and writes it at the end, so that a run that fails writes nothing; numbers are
// raw integers, whatever the locale.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "io/output.h"
#include "months/renderer.h"

namespace zevranto {

class CsvRenderer final : public Renderer {
 public:
  explicit CsvRenderer(Output& out) : out_(out) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void DayEnded(const PeriodRow& day) override;
  void MonthSummed(const PeriodRow& month) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;
  void StretchBegins() override { stretch_ = rows_.size(); }
  void DropStretch() override { rows_.resize(stretch_); }

 private:
  // kind,year,month, with days ,day, then the numbers and the period.
  void AppendRow(std::string_view kind, const PeriodRow& row, const std::string& period);
  Output& out_;
  std::string header_;
  std::string rows_;
  std::size_t stretch_ = 0;
  bool costs_ = false;
  bool daily_ = false;
};

class JsonRenderer final : public Renderer {
 public:
  explicit JsonRenderer(Output& out) : out_(out) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void DayEnded(const PeriodRow& day) override;
  void MonthSummed(const PeriodRow& month) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;
  void StretchBegins() override { stretch_ = {months_.size(), years_.size(), days_.size()}; }
  void DropStretch() override {
    months_.resize(stretch_[0]);
    years_.resize(stretch_[1]);
    days_.resize(stretch_[2]);
  }

 private:
  Output& out_;
  std::optional<std::string> connection_;  // the name as typed on the command line, or none
  std::string months_, years_, days_, connections_, total_;
  std::array<std::size_t, 3> stretch_{};  // of months_, years_ and days_
  bool perConnection_ = false;
  bool daily_ = false;
  bool costs_ = false;
};

// A bar of MByte per month row (or per day, or per connection), its height from the exact
// bytes, the year under its months (the month and year under its days), an axis with grouped ticks, the connection and
// the range of months in the title; fixed size whatever the number of bars, no script, no external font.
class SvgRenderer final : public Renderer {
 public:
  SvgRenderer(Output& out, const DigitGrouping& grouping) : out_(out), grouping_(grouping) {}
  void Begin(const ReportShape& shape) override;
  void MonthEnded(const PeriodRow& month) override;
  void DayEnded(const PeriodRow& day) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void End(const RunStatistics& statistics) override;
  void StretchBegins() override { stretch_ = bars_.size(); }
  void DropStretch() override { bars_.erase(bars_.begin() + static_cast<std::ptrdiff_t>(stretch_), bars_.end()); }

 private:
  struct Bar {
    std::string Label;  // the month text, the day text, or the connection's name
    std::string Group;  // the year, or a day's month and year; bars of one group stand together above it
    std::int64_t Bytes;  // the Total
    std::int64_t MByte;
  };
  Output& out_;
  const DigitGrouping& grouping_;
  std::optional<std::string> connection_;
  std::optional<MonthNumber> from_, to_;  // the range of months asked for
  std::vector<Bar> bars_;
  std::size_t stretch_ = 0;
  bool perConnection_ = false;
  bool daily_ = false;
};

}  // namespace zevranto
