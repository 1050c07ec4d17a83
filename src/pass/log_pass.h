// The pass over the log: every line of a generation counted, every disconnect record of
// the chosen connection and months taken apart and added to the view's summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/document_sink.h"
#include "io/line_reader.h"
#include "months/closed_rows.h"
#include "months/renderer.h"
#include "months/summary.h"
#include "records/record_choice.h"
#include "records/record_index.h"
#include "records/tariff.h"

namespace zevranto {

struct PassSettings {
  RecordChoice Records;
  std::string DecimalChar = ".";
  const Tariff* Costs = nullptr;  // none: no record has a cost
};

// What a thread of the pass in pieces keeps from one generation to the next: fresh memory
// for each costs page faults and unmaps that stall every thread.
struct PieceRoom {
  std::vector<char> Bytes;  // a piece and a line or two more
  RecordIndex Index;
  ClosedRows Closed;  // a piece's closed rows, before they are put together
  std::vector<std::unique_ptr<Renderer>> Spare;  // renderers of merged pieces, with their room
  std::shared_ptr<KeptFile> Kept;  // the pieces' rows, where the document is in a temporary file
};

// A renderer of a merged piece, kept for another, with the number of the thread that filled
// it: its room is still in that processor's cache.
struct SpareRenderer {
  std::unique_ptr<Renderer> Rendered;
  unsigned Filler = 0;
};

struct LogPass {
  PassSettings Settings;
  RunStatistics Statistics;
  RecordIndex Index;  // kept, so that its room serves every block
  unsigned Jobs = 1;  // threads that count pieces of a regular file; 1: the sequential pass
  std::size_t PieceSize = std::size_t{1} << 19;  // about; the tests make it small
  // Given back wherever the pass goes on sequentially, and before the last rows, so that
  // these have the memory that one job has.
  std::vector<PieceRoom> Rooms;
  std::vector<SpareRenderer> SpareRenderers;  // of merged pieces, for the threads
};

// Whether the record's month is within the range of --from and --to.
bool InRange(const RecordChoice& records, std::string_view line);

// Whether a disconnect record counts: its connection, and its month within the range.
inline bool Selects(const PassSettings& settings, std::string_view line) {
  const RecordChoice& records = settings.Records;
  return records.Connection.Matches(line) && ((!records.From && !records.To) || InRange(records, line));
}

// A selected record's counters and, with a tariff, its cost; the first failure ends the run.
CallTotals ReadRecord(const PassSettings& settings, std::string_view line, const CounterKeys& keys);

// All lines of the generation open in reader, into the summary; the rows that end are
// told to the renderer as they end. A record's failure names its file and line.
void CountGeneration(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer);

// The last rows and the end.
void FinishPass(LogPass& pass, Summary& summary, Renderer& renderer);

// The threads' room, back to the system.
void GiveBackPieceRooms(LogPass& pass);

}  // namespace zevranto
