/*
 * Turns the parsed options into what a run needs, and holds the small steps around it that end in
 * an exit status or an error text. The functions that return a string report success by an empty
 * one. The constructor picks one renderer and one view from the options, then writes the record
 * filter into Shape and hands the same filter to Pass, so both work on the same months and
 * connection. The clock is read once, into Now, and every later choice of month uses that reading.
 */
#include "cli/run_plan.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "months/connection_totals.h"
#include "months/limit_check.h"
#include "months/month_runs.h"
#include "pass/pieces.h"
#include "records/connection_name.h"
#include "render/check_lines.h"
#include "render/machine.h"
#include "render/table.h"

namespace zevranto {

bool ReportIsTable(const Options& options) { return options.OutputFormat == Format::Table && !options.Check; }

// A table on a terminal gives {true, false}, and a table into a pipe {true, true}. CSV, or any
// --check, gives {false, true} even on a terminal.
FailureRoute RouteOf(const Options& options, bool outputIsTerminal) {
  bool table = ReportIsTable(options);
  return {table, !table || !outputIsTerminal};
}

// Stops at the first directory that fails, which leaves the process in the ones entered before it.
std::string EnterDirectories(const Options& options, const TerminalQuoter& quoter) {
  for (const std::string& directory : options.Directories)
    if (::chdir(directory.c_str()) != 0)
      return "cannot enter directory '" + quoter.Quoted(directory) + "': " + std::strerror(errno);
  return {};
}

std::string ReadTariffOf(const Options& options, const TerminalQuoter& quoter, std::optional<Tariff>& tariff) {
  if (!options.TariffFile) return {};
  const std::string& file = *options.TariffFile;
  // emplace() fills the optional before the file is read, so after an error it still holds a
  // Tariff. Only the returned text tells whether the reading succeeded.
  if (std::string error = ReadTariffFile(file, quoter, tariff.emplace()); !error.empty()) return error;
  if (options.Check && !tariff->LimitMinutes && !tariff->LimitMByte && !tariff->LimitCost)
    return TariffFileError(file, quoter, 0, "no limit for --check (limit-minutes, limit-mbyte or limit-cost)");
  return {};
}

int TellUsageError(const std::string& error) {
  std::string line = UsageErrorLine(error);
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
  // The status stays 2 even if the line could not be written.
  return 2;
}

int WriteText(const std::string& text) {
  int error = WriteAll(STDOUT_FILENO, text.data(), text.size());
  if (error == 0) return 0;
  // EPIPE means the reader of the pipe has gone: no message, but still status 1.
  if (error != EPIPE) WriteErrorLine("standard output: " + IoErrorMessage(error));
  return 1;
}

namespace {

std::unique_ptr<Renderer> MakeRenderer(const Options& options, Output& out, const DigitGrouping& grouping,
                                       bool utf8Terminal, const TemporaryPlace& place, unsigned jobs) {
  // Comes before the switch because --check replaces the report in every format; ParseOptions has
  // already refused csv and svg with it.
  if (options.Check) return std::make_unique<CheckRenderer>(out, options.OutputFormat == Format::Json);
  switch (options.OutputFormat) {
    case Format::Table: return std::make_unique<TableRenderer>(out, grouping, utf8Terminal);
    case Format::Csv: return std::make_unique<CsvRenderer>(out, place);
    case Format::Json: return std::make_unique<JsonRenderer>(out, place);
    case Format::Svg: return std::make_unique<SvgRenderer>(out, grouping, place, jobs);
  }
  return nullptr;
}

unsigned JobsOf(const Options& options) { return options.Jobs ? *options.Jobs : DefaultJobs(); }

// The month --check looks at: the one asked for, or the clock's.
MonthNumber CheckedMonth(const Options& options, const LocalTime& now) {
  return options.CheckedMonth ? *options.CheckedMonth : MonthOf(now);
}

// Where a machine format's document goes on beyond its bound in memory.
TemporaryPlace PlaceForDocuments(const TerminalQuoter& quoter, std::size_t bound) {
  TemporaryPlace place;
  place.Directory = TemporaryDirectory();
  place.QuotedName = quoter.Quoted(place.Directory);
  // Zero keeps the bound that TemporaryPlace starts with.
  if (bound != 0) place.Bound = bound;
  return place;
}

// The view, chosen here once: the pass and the renderers follow it.
std::unique_ptr<Summary> MakeView(const Options& options, const Tariff* tariff, const LocalTime& now) {
  // Dereferences tariff, so --check needs one; ParseOptions refuses it without --tariff.
  if (options.Check) return std::make_unique<LimitCheckTotals>(*tariff, CheckedMonth(options, now), now);
  if (options.PerConnection) return std::make_unique<ConnectionTotals>();
  return std::make_unique<MonthRuns>(tariff, options.Daily ? RunRows::Days : RunRows::Months);
}

}  // namespace

// Later members are built from earlier ones (Grouping from Separators, Report from Out, Grouping
// and Documents, View from Now), so the class has to declare them in this order.
Run::Run(const Options& options, const TerminalQuoter& quoter, const Tariff* tariff, FailureRoute failures,
         SizesForTests sizes)
    : Opts(options),
      Quoter(quoter),
      Separators(ReadNationalSeparators()),
      Grouping(Separators),
      Failures(failures),
      Out(STDOUT_FILENO, IsTerminal(STDOUT_FILENO)),
      Reader(&Out),
      Now(LocalNow()),
      Documents(PlaceForDocuments(quoter, sizes.DocumentBound)),
      Report(MakeRenderer(options, Out, Grouping, quoter.Utf8(), Documents, JobsOf(options))),
      View(MakeView(options, tariff, Now)) {
  Shape.PerConnection = options.PerConnection;
  Shape.Daily = options.Daily;
  Shape.Records = {ConnectionFilter(options.Connection, quoter.Utf8()), options.From, options.To};
  // Both ends are inclusive, so --check=2024-05 sets From and To to 2024-05 and only that month
  // counts.
  if (options.Check) Shape.Records.From = Shape.Records.To = CheckedMonth(options, Now);
  Shape.Costs = tariff != nullptr;
  if (tariff) Shape.Currency = tariff->Currency;
  // Has to follow the narrowing for --check above, or the pass would take in every month.
  Pass.Settings.Records = Shape.Records;
  Pass.Settings.DecimalChar = Separators.DecimalChar;
  // --check without a cost limit shows no cost, so none is reckoned (nor can fail).
  Pass.Settings.Costs = options.Check && tariff && !tariff->LimitCost ? nullptr : tariff;
  Pass.Jobs = JobsOf(options);
  if (sizes.PieceSize != 0) Pass.PieceSize = sizes.PieceSize;
}

}  // namespace zevranto
