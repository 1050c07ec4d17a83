// The classic report table: a header with a double rule, a row per month in log order, a
// Sum row per year between a single and a double rule (or a row per day and a Sum row per
// month, with a wider first column), and the statistics line; CR LF line ends, numbers
// right-aligned and grouped with the national thousands separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/number_text.h"
#include "io/output.h"
#include "months/renderer.h"

namespace zevranto {

class TableRenderer final : public Renderer {
 public:
  // Per connection, the header waits for the names, whose longest label sets its width (up
  // to kMaxLabelColumns); with utf8Labels a name's bytes beyond ASCII are written as the
  // UTF-8 of their Latin-1 character.
  TableRenderer(Output& out, const DigitGrouping& grouping, bool utf8Labels = false)
      : out_(out), grouping_(grouping), utf8Labels_(utf8Labels) {}
  void Shape(const ReportShape& shape) override;
  void Begin(const ReportShape& shape) override;
  void LogNotFound(LookupError error) override;
  void RowsBegin() override;
  void MonthEnded(const PeriodRow& month) override;
  void YearEnded(const PeriodRow& year) override;
  void DayEnded(const PeriodRow& day) override;
  void MonthSummed(const PeriodRow& month) override;
  void ConnectionsBegin(const std::vector<std::string_view>& names) override;
  void ConnectionEnded(const ConnectionRow& row) override;
  void ConnectionsTotal(const ConnectionRow& total) override;
  void End(const RunStatistics& statistics) override;
  std::unique_ptr<Renderer> ForPiece(std::size_t rows) const override;
  void TakeRows(Renderer& piece) override;
  std::size_t HeldBytes() const override { return own_ ? own_->TextRoom() : 0; }
  void ClearRows() override {
    if (own_) own_->ClearText();
  }

  // A longer label is written whole and shifts only its own row.
  static constexpr std::size_t kMaxLabelColumns = 40;

 private:
  // The label (never filled or cut) and the numbers as one statement; a label longer than
  // the row's room for it, as a statement of its own before them.
  void WriteRow(std::string_view label, const RowFigures& figures) {
    if (!WriteFixedRow(label, figures)) WriteGeneralRow(label, figures);
  }
  void WriteGeneralRow(std::string_view label, const RowFigures& figures);
  // The common row, where every number fits its column and the separators take a byte
  // each: each number written at its fixed place into the output, over the blanks of a
  // copy of tail_. Returns false, writing nothing, for the rest.
  bool WriteFixedRow(std::string_view label, const RowFigures& figures);
  // The same for a period's label of size bytes (8 or 12), given as two words of its
  // bytes, the first byte the lowest, which are stored whole.
  bool WriteFixedPeriodRow(std::uint64_t first, std::uint64_t second, std::size_t size, const RowFigures& figures);
  enum class PeriodKind { Month, YearSum, Day, MonthSum };
  [[gnu::noinline]] void WriteLabelledRow(const PeriodRow& row, PeriodKind kind);
  // A fixed row's text from Rx on, at tail: a copy of tail_ and the numbers over it.
  void PutFixedNumbers(char* tail, const RowFigures& figures) const;
  // A piece's rows as text of its own, in memory.
  TableRenderer(std::unique_ptr<Output> own, const DigitGrouping& grouping, bool utf8Labels)
      : own_(std::move(own)), out_(*own_), grouping_(grouping), utf8Labels_(utf8Labels) {}
  std::unique_ptr<Output> own_;  // none: the rows go to the report's output
  Output& out_;
  const DigitGrouping& grouping_;
  // The label filled to the label column, per connection.
  std::string_view FilledLabel(std::string_view name);
  // A rule of the classic table with the label column and the Cost column of this one.
  std::string Rule(std::string_view classic) const;
  // The header's line under the label column's heading, with the Cost column's.
  std::string HeaderLine(std::string_view heading) const;
  // The header's line or a rule, with the Cost column when there is one.
  std::string WithCost(std::string line, char rule) const;

  ReportShape shape_;
  bool perConnection_ = false;
  bool daily_ = false;
  const RowColumn* cost_ = nullptr;  // the row's cost column, after Errors; none without a tariff
  std::string costHeading_;
  std::size_t costHeadingColumns_ = 0;  // on a terminal, the currency's characters
  std::string singleRule_, doubleRule_;  // around a Sum row, made once: telling a row allocates nothing
  // Around a Sum row, the rules as lines with CR LF, padded so that each is written in
  // stores of fixed size.
  struct RuleLine {
    std::string Padded;
    std::size_t Size = 0;
  } singleLine_, doubleLine_;
  static RuleLine LineOf(const std::string& rule);
  void WriteRuleLine(const RuleLine& line);
  void MakeRules();
  bool utf8Labels_;
  std::size_t labelColumns_ = 0;  // the label column's width: classic, with days, or per connection
  std::string label_;  // reused, so that a row allocates nothing
  bool fixedRows_ = false;  // one-byte thousands separator and decimal character
  // A row from Rx on with blanks for its numbers, for WriteFixedRow.
  char tail_[96] = {};
  std::size_t tailSize_ = 0;
};

// Whether every number of the row fits its column in its plain form (not negative, at
// most one separator per three digits), so that TableRenderer writes it at a fixed place.
bool FitsFixedRow(const RowFigures& figures, bool withCost);

// The numbers of a row, put together on the stack from its end on, and then written as one
// statement: the room left of the text is free, so each number is written there in place
// and its filling by a store of fixed size.
class RowText {
 public:
  // The number right-aligned in width columns (a wider one is put whole), before the text.
  void PrependGrouped(const DigitGrouping& grouping, std::int64_t value, std::size_t width);
  void PrependZeroPadded(const DigitGrouping& grouping, std::int64_t value, std::size_t digits, std::size_t width);
  // An amount of ten-thousandths rounded to hundredths, every digit grouped, with the
  // decimal character, right-aligned in width columns.
  void PrependAmount(const DigitGrouping& grouping, std::int64_t value, std::size_t width);
  void Prepend(std::string_view text);  // a few bytes, or a label of up to kLabelRoom
  static constexpr std::size_t kLabelRoom = 64;
  std::string_view View() const { return {bytes_ + begin_, sizeof bytes_ - begin_}; }

 private:
  void Fill(std::size_t columns, std::size_t width);
  static constexpr std::size_t kFillRoom = 16;  // the widest column
  // A label, a row's nine numbers (the hours and minutes of Time, the units and cents of
  // Cost), their filling and a few bytes more, and the room that a number is written into
  // before the text.
  char bytes_[kLabelRoom + 10 * (kNumberRoom + kFillRoom) + DigitGrouping::kRoom];
  std::size_t begin_ = sizeof bytes_;
};

// The Time column before the text: the begun minutes as hours, right-aligned in four
// columns, ":" and two-digit minutes. Raises EInvalidOp when seconds + 59 leaves the signed
// 64-bit range, before anything is put.
void PrependTimeColumn(RowText& row, const DigitGrouping& grouping, std::int64_t seconds);

}  // namespace zevranto
