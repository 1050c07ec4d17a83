// The pass over the log: every line of a generation counted, every disconnect record of
// the chosen connection and months taken apart and added up, the renderer told of each
// period that ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io/line_reader.h"
#include "months/connection_totals.h"
#include "months/monthly_totals.h"
#include "months/renderer.h"
#include "records/record_index.h"

namespace zevranto {

struct PassSettings {
  std::string ConnectionFilter;  // empty: every connection; otherwise the name in quotes, upper case
  std::optional<int> From;  // months as year * 12 + month - 1, both ends included
  std::optional<int> To;
  bool PerConnection = false;
  std::string DecimalChar = ".";
};

struct LogPass {
  PassSettings Settings;
  MonthlyTotals Months;
  ConnectionTotals Connections;
  RunStatistics Statistics;
  RecordIndex Index;  // kept, so that its room serves every block
};

// All lines of the generation open in reader. A record's failure names its file and line.
void CountGeneration(LogPass& pass, LineReader& reader, Renderer& renderer);

// The last rows and the end.
void FinishPass(LogPass& pass, Renderer& renderer);

}  // namespace zevranto
