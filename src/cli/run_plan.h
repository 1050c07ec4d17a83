// The run as the options ask for it, planned once: the report's format and view, the records
// it counts (--check fixes one month), where a failure goes; and the run's parts made from
// the plan, which the run's story, a failed allocation's report and the fault handler follow.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "cli/options.h"
#include "io/document_sink.h"
#include "io/failure_telling.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/platform.h"
#include "io/terminal_text.h"
#include "months/renderer.h"
#include "months/summary.h"
#include "pass/log_pass.h"
#include "records/tariff.h"

namespace zevranto {

// The table's failure report goes on standard output; a machine format and --check print
// nothing there on failure. The line on standard error is for where the user may not see
// that report: a machine format, or an output that is not a terminal (or not known yet to be one).
bool ReportIsTable(const Options& options);
FailureRoute RouteOf(const Options& options, bool outputIsTerminal);

// The usage checks after the command line's own: each -C entered, from the one before, as
// make -C and git -C do; then the tariff file, relative to the directory entered, read, and
// --check given a limit to watch. The error's text, as its line on standard error tells
// it; empty when all is well.
std::string EnterDirectories(const Options& options, const TerminalQuoter& quoter);
std::string ReadTariffOf(const Options& options, const TerminalQuoter& quoter, std::optional<Tariff>& tariff);

// A usage error's line on standard error; returns its exit status, 2.
int TellUsageError(const std::string& error);
// --help and --version: a failed write is told as every other one is; a closed pipe stays silent.
int WriteText(const std::string& text);

// Sizes that the tests' own build makes small; 0: the program's own.
struct SizesForTests {
  std::size_t PieceSize = 0;  // of the pass in pieces
  std::size_t DocumentBound = 0;  // of a machine format's document in memory
};

// The run's parts, made from the plan.
struct Run {
  Run(const Options& options, const TerminalQuoter& quoter, const Tariff* tariff, FailureRoute failures,
      SizesForTests sizes);

  const Options& Opts;
  const TerminalQuoter& Quoter;
  NationalSeparators Separators;
  DigitGrouping Grouping;
  FailureRoute Failures;  // RouteOf the options
  Output Out;
  LineReader Reader;
  LocalTime Now;  // for --check
  TemporaryPlace Documents;
  std::unique_ptr<Renderer> Report;
  std::unique_ptr<Summary> View;
  ReportShape Shape;
  LogPass Pass;
};

}  // namespace zevranto
