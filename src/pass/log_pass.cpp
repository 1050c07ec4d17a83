#include "pass/log_pass.h"

#include "base/byte_scan.h"
#include "base/failure.h"
#include "io/platform.h"
#include "io/signals.h"
#include "months/view_types.h"
#include "records/record_fields.h"

namespace zevranto {

// With --from or --to, a record counts only with a valid date inside the range.
bool InRange(const RecordChoice& records, std::string_view line) {
  std::optional<MonthNumber> month = MonthNumber::FromPeriod(ReadLinePeriod(line));
  return month && (!records.From || *month >= *records.From) && (!records.To || *month <= *records.To);
}

CallTotals ReadRecord(const PassSettings& settings, std::string_view line, const CounterKeys& keys) {
  CallTotals call;
  static_cast<TrafficTotals&>(call) = ReadLineCounters(line, keys, settings.DecimalChar);
  if (settings.Costs) call.Cost = CallCost(*settings.Costs, line, call.Seconds);
  return call;
}

// The period is rolled before the counters are read: the rows that the record closes
// stand before a failure of its own, which names the record's file and line (counted only
// then, by lineNumber).
template <typename View, typename LineNumber>
static void CountRecord(LogPass& pass, View& summary, Renderer& renderer, std::string_view line,
                        const CounterKeys& keys, const std::string& fileName, LineNumber lineNumber) {
  if (!Selects(pass.Settings, line)) return;
  PeriodKey period = LinePeriodKey(line);
  ++pass.Statistics.LinesProcessed;
  summary.Roll(period, &renderer);
  try {
    summary.Add(line, period, ReadRecord(pass.Settings, line, keys));
  } catch (Failure& failure) {
    failure.At(fileName, lineNumber());
    throw;
  }
}

// A line read on its own, from the careful path.
static void CountLine(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer, std::string_view line) {
  ++pass.Statistics.LinesRead;
  if (!Contains(line, kDisconnectKey)) return;
  CountRecord(pass, summary, renderer, line, FindCounterKeys(line), reader.FileName(),
              [&] { return reader.LineNumber(); });
}

// The whole lines of a block: when they are plain, only the records are looked at;
// otherwise they go the careful way one by one, as every line that crosses a block's end.
static void CountWholeLines(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer,
                            std::string_view lines) {
  RaiseIfInterrupted();  // once a block, so that an interrupt ends even a pass that never waits
  bool plain = pass.Index.Build(lines);
  auto count = static_cast<std::int64_t>(pass.Index.LineCount());
  if (!plain) {
    for (std::string_view line; count > 0 && reader.Next(line); --count)
      CountLine(pass, reader, summary, renderer, line);
    return;
  }
  WithViewType(summary, [&](auto& view) {
    for (IndexedRecord record; pass.Index.Next(record);) {
      auto lineNumber = [&] {
        return reader.LineNumber() + static_cast<std::int64_t>(pass.Index.LineIndexOf(record)) + 1;
      };
      CountRecord(pass, view, renderer, record.Line, record.Keys, reader.FileName(), lineNumber);
    }
  });
  pass.Statistics.LinesRead += count;
  reader.SkipWholeLines(lines, count);
}

void CountGeneration(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer) {
  for (;;) {
    std::string_view lines;
    if (reader.PeekWholeLines(lines)) {
      CountWholeLines(pass, reader, summary, renderer, lines);
      continue;
    }
    std::string_view line;
    if (!reader.Next(line)) return;
    CountLine(pass, reader, summary, renderer, line);
  }
}

void FinishPass(LogPass& pass, Summary& summary, Renderer& renderer) {
  GiveBackPieceRooms(pass);
  summary.Finish(renderer, pass.Statistics);
}

void GiveBackPieceRooms(LogPass& pass) {
  if (pass.Rooms.empty()) return;
  pass.Rooms = std::vector<PieceRoom>();
  pass.SpareRenderers = std::vector<SpareRenderer>();
  GiveBackFreeMemory();
}

}  // namespace zevranto
