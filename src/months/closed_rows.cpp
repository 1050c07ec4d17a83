/*
 * Turns closed rows into a renderer's output by two routes. PutTogether has a piece's own renderer
 * write the rows ahead of time, and TellStretch later hands over that renderer, or tells the rows
 * still held as values. Both go through TellRow.
 */
#include "months/closed_rows.h"

#include <algorithm>

#include "io/signals.h"

namespace zevranto {

void TellRow(const ClosedRow& closed, Renderer& renderer) {
  char month[4], year[4], day[4];
  RowFigures figures = FiguresOf(closed.Sums);
  figures.Cost = closed.Cost;
  // Made whole at once, not emptied first and then set.
  PeriodRow row{figures,
                closed.Kind != RowKind::YearSum ? UnpackedText(closed.Period.Month, month) : std::string_view(),
                UnpackedText(closed.Period.Year, year),
                closed.Kind == RowKind::Day ? UnpackedText(closed.Period.Day, day) : std::string_view()};
  switch (closed.Kind) {
    case RowKind::Month: return renderer.MonthEnded(row);
    case RowKind::YearSum: return renderer.YearEnded(row);
    case RowKind::Day: return renderer.DayEnded(row);
    case RowKind::MonthSum: return renderer.MonthSummed(row);
  }
}

void PutTogether(ClosedRows& rows, const Renderer& model, std::vector<std::unique_ptr<Renderer>>& spare,
                 std::size_t expected) {
  for (ClosedStretch& stretch : rows.After) {
    if (stretch.Rows.empty()) continue;
    if (!stretch.Rendered) {
      if (spare.empty()) {
        // The larger of the two counts: 40 rows with 100 expected ask for room for 100, with 0
        // expected for 40.
        stretch.Rendered = model.ForPiece(std::max(stretch.Rows.size(), expected));
      } else {
        stretch.Rendered = std::move(spare.back());
        spare.pop_back();
      }
      // The rows stay as values, and TellStretch tells them one by one.
      if (!stretch.Rendered) return;
    }
    for (const ClosedRow& row : stretch.Rows) TellRow(row, *stretch.Rendered);
    // Cleared once told, so that a later call appends only newer rows to this renderer.
    stretch.Rows.clear();
  }
}

void TellStretch(ClosedStretch& stretch, Renderer& renderer) {
  if (stretch.Rendered) return renderer.TakeRows(*stretch.Rendered);
  for (std::size_t i = 0; i < stretch.Rows.size(); ++i) {
    if (i % kRowsPerLook == 0) RaiseIfInterrupted();
    TellRow(stretch.Rows[i], renderer);
  }
}

}  // namespace zevranto
