// What a view tells a renderer: the report begins, a month ended, a year ended (or a day
// and a month of days, or, per connection, the connections' rows), the report ends. A renderer turns these into the
// table (or another form) and writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "io/config_lookup.h"
#include "io/output.h"
#include "records/connection_name.h"
#include "records/money.h"
#include "records/month_number.h"
#include "records/record_choice.h"
#include "records/traffic_totals.h"

namespace zevranto {

class KeptFile;  // io/document_sink.h

// A row's sums with the values derived from them, computed here alone, and what the row
// costs where a tariff gives it one.
struct RowFigures {
  TrafficTotals Totals;
  std::int64_t Total = 0;  // Received + Sent
  std::int64_t MByte = 0;  // Total in units of 1048576 bytes, rounded half away from zero
  // Every begun minute of the seconds; EInvalidOp beyond the range, so that a renderer
  // asks for it only where the column stands.
  std::int64_t Minutes() const;
  // A month's calls, fee and charges; a year's Sum row the sum of its months'; a day's or a
  // connection's calls alone, and a month's Sum row of days what its month row costs.
  Money Cost = 0;
};

// Total / 1048576 rounded half away from zero, exact for every 64-bit total.
inline std::int64_t MByteOf(std::int64_t total) {
  std::uint64_t magnitude = total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
  std::uint64_t rounded = (magnitude >> 20) + ((magnitude & 0xFFFFF) >= 0x80000);
  return total < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

// The figures of sums: EInvalidOp when Total leaves the signed 64-bit range. Made for every
// row: here, where it is inlined.
inline RowFigures FiguresOf(const TrafficTotals& totals) {
  RowFigures figures;
  figures.Totals = totals;
  if (__builtin_add_overflow(totals.Received, totals.Sent, &figures.Total)) RaiseInvalidOp();
  figures.MByte = MByteOf(figures.Total);
  return figures;
}

// The totals of a period that has ended.
struct PeriodRow : RowFigures {
  std::string_view Month;  // the month text; empty for a year
  std::string_view Year;
  std::string_view Day;  // the day text of a day; empty for a month or a year
};

// The totals of one connection (or of all of them).
struct ConnectionRow : RowFigures {
  std::string_view Name;  // the CN= value as first seen, quotes included; empty: none
};

// The columns of a row: each counter of the record format and the values derived from it
// right after it, and with costs the cost, last. The machine formats write every one of
// them; the table its classic columns and the cost.
struct RowColumn {
  std::string_view Name;
  std::int64_t (*Value)(const RowFigures&);
  bool Amount = false;  // money: ten-thousandths, written rounded to hundredths
};
std::span<const RowColumn> RowColumns(bool costs);

struct RunStatistics {
  std::int64_t LinesRead = 0;
  std::int64_t LinesProcessed = 0;
  std::int64_t ElapsedMilliseconds = 0;
};

// A figure of --check reckoned from 64-bit ones: exact whatever it comes to.
__extension__ typedef __int128 WideFigure;

// What a limit of the plan is set in: whole minutes, MByte, or cents of the currency.
enum class LimitMeasure { Minutes, MByte, Cost };

// A limit of the plan that --check watches.
struct LimitCheck {
  LimitMeasure Measure = LimitMeasure::Minutes;
  std::int64_t Value = 0, Limit = 0;
  WideFigure Percent = 0;
  std::optional<WideFigure> Estimate, EstimatePercent;  // none: no estimate of the month
  bool Over = false;  // the value is beyond the limit
  bool EstimatedOver = false;  // within, but the estimate is beyond
};

struct MonthCheck {
  MonthNumber Month;
  std::vector<LimitCheck> Checks;  // in the order minutes, mbyte, cost; those with a limit
};

// What the report is: which view, of which connection, for which months.
struct ReportShape {
  bool PerConnection = false;
  bool Daily = false;  // a row per day and a Sum row per month
  RecordChoice Records;
  bool Costs = false;  // a tariff gives every row its cost
  std::string Currency;  // the tariff's; empty: none
};

// Every method does nothing unless a renderer needs it.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // What the report is, told before anything else; writes nothing.
  virtual void Shape(const ReportShape&) {}
  // The run begins: the shape, then what the report writes first (the table's banner and
  // filter lines).
  virtual void Begin(const ReportShape& shape) { Shape(shape); }
  // isdn.cfg or its LogFile entry was not found: the run ends.
  virtual void LogNotFound(LookupError) {}
  // The log was found: its rows follow.
  virtual void RowsBegin() {}
  virtual void MonthEnded(const PeriodRow&) {}
  virtual void YearEnded(const PeriodRow&) {}
  // Instead of months and years: a day ended, and the Sum row of a month of days.
  virtual void DayEnded(const PeriodRow&) {}
  virtual void MonthSummed(const PeriodRow&) {}
  // Instead of months and years: the names of the rows to come (quotes included; empty:
  // none), then a row per connection in order of first appearance, then the total of them all.
  virtual void ConnectionsBegin(const std::vector<std::string_view>&) {}
  virtual void ConnectionEnded(const ConnectionRow&) {}
  virtual void ConnectionsTotal(const ConnectionRow&) {}
  // Instead of rows: the checked month against the plan's limits.
  virtual void MonthChecked(const MonthCheck&) {}
  virtual void End(const RunStatistics&) {}
  // What the report tells by the exit status of a run that did not fail.
  virtual int ExitStatus() const { return 0; }

  // For a piece of the log, in its thread: a renderer of this kind, told this one's shape,
  // that keeps the rows told to it as text of its own, with room made at once for about
  // rows rows; none where this renderer takes the rows as they are told. It shares no
  // mutable state with this one: it only asks whether this one's document is in a file.
  virtual std::unique_ptr<Renderer> ForPiece(std::size_t /*rows*/) const { return nullptr; }
  // The rows that such a renderer holds, at their turn: written, or kept as this renderer
  // keeps its own.
  virtual void TakeRows(Renderer&) {}
  // About the memory that a piece's renderer holds for its rows.
  virtual std::size_t HeldBytes() const { return 0; }
  // A piece's renderer emptied for another piece, keeping its room.
  virtual void ClearRows() {}
  // In a piece's thread, once its rows are told: where the document has gone on into its
  // temporary file, their text goes into file (the thread's own, made at the first need),
  // so that the thread that writes takes where they are instead of their bytes.
  virtual void KeepRowsIn(std::shared_ptr<KeptFile>& /*file*/) {}

  // The rows of one merge stand or fall together: where memory runs out among them,
  // DropStretch takes back every row told since StretchBegins, so that the stretch can be
  // counted again. A renderer that writes its rows at once allocates nothing in telling a
  // row; only one that keeps them to the end has any to take back.
  virtual void StretchBegins() {}
  virtual void DropStretch() {}
};

}  // namespace zevranto
