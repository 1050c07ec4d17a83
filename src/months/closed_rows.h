// The rows that no merge can change, as a summary hands them over: plain values in log
// order. A piece's thread has them put together by a renderer of the report's own kind
// (where it has one); the merge writes that text, or tells the rows, at their turn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "months/renderer.h"
#include "records/money.h"
#include "records/record_fields.h"
#include "records/traffic_totals.h"

namespace zevranto {

enum class RowKind : std::uint8_t {
  Month,  // a month's row
  YearSum,  // the Sum row of a year of months
  Day,  // a day's row
  MonthSum,  // the Sum row of a month of days
};

struct ClosedRow {
  RowKind Kind = RowKind::Month;
  PeriodKey Period;  // of the row's last record: its label's texts (a Sum row uses those of its group)
  TrafficTotals Sums;
  Money Cost = 0;
};

// The row, told to the renderer as the method of its kind: the one place where a summary's
// rows become a renderer's events. EInvalidOp when its Total leaves the range, before the
// renderer hears of it.
void TellRow(const ClosedRow& row, Renderer& renderer);

// Rows that a piece closed between two of the runs that it keeps open to the merge.
struct ClosedStretch {
  std::vector<ClosedRow> Rows;  // where no renderer put them together
  std::unique_ptr<Renderer> Rendered;  // a renderer of the report's kind that holds their text
  bool Empty() const { return Rows.empty() && !Rendered; }
};

// A piece's closed rows: After[i] follows the summary's i-th kept run.
struct ClosedRows {
  std::array<ClosedStretch, 2> After;
};

// In a piece's thread: the stretches' rows put together by renderers that model makes
// (Renderer::ForPiece, with room for about expected rows), or by those of spare that an
// earlier piece left, their values then given up; where it makes none, they stay data.
// Called again, it puts the rows closed since after those of the same renderers, so that
// the values are put together while they are still in the processor's cache.
void PutTogether(ClosedRows& rows, const Renderer& model, std::vector<std::unique_ptr<Renderer>>& spare,
                 std::size_t expected = 0);

// At the stretch's turn: its text taken by the renderer, or its rows told one by one with a
// look at the interrupt once a block of rows.
void TellStretch(ClosedStretch& stretch, Renderer& renderer);

}  // namespace zevranto
