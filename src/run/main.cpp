// zevranto [connection-name]: the monthly traffic of the Tarvik dialer's connection log.
#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "run/config_lookup.h"
#include "run/console.h"
#include "run/failure.h"
#include "run/io_status.h"
#include "run/number_format.h"
#include "run/platform.h"
#include "run/strings.h"
#include "run/text_input.h"
#include "stats/monthly_report.h"
#include "stats/record_fields.h"

namespace zevranto {
namespace {

constexpr std::string_view kBanner = "Zevranto beta 0.3 29-Jun-03 - Tarvik Connection Log Analyzer";
constexpr std::string_view kNotice = "Monthly traffic of the connection log named in isdn.cfg; no file is written.";
// ReadGeneration writes the number as one digit, so this cannot go above 9.
constexpr int kOldestGeneration = 9;

// State of one run, shared by the steps below. It lives in main outside the try block, so the
// failure report can still flush Out and name the file and line held in Input.
struct Run {
  // Upper-case name in double quotes, or empty when no name was given.
  std::string ConnectionFilter;
  std::string LogFileName;
  std::int64_t LinesRead = 0;
  std::int64_t LinesProcessed = 0;
  std::int64_t StartTime = 0;
  NationalSeparators Separators;
  Console Out;
  TextInput Input;
  MonthlyReport Report;
};

ReportOutput OutputOf(Run& run) { return {run.Out, run.Separators}; }

// The first argument that is not empty: the shell leaves "" as an empty word, which
// counts as no argument.
std::string_view ConnectionArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') return argv[i];
  return {};
}

void WriteFilterLines(Run& run, std::string_view name) {
  if (name.empty()) {
    WriteLine(run.Out, "All connections regardless of connection names:");
  } else {
    std::string line = "Connections logged as \"";
    line += name;
    line += "\":";
    WriteLine(run.Out, line);
    run.ConnectionFilter = '"' + ToUpperAscii(name) + '"';
  }
  WriteLine(run.Out, "");
}

constexpr std::string_view kDisconnectMarker = "DISC=";

// Reads the open log to its end. A line without the marker or outside the filter adds to LinesRead
// only; for the others RollPeriod gets the line's month and year before AddLineTotals adds the
// counters.
void ReadLogLines(Run& run) {
  for (;;) {
    bool atEnd = AtEndOfText(run.Input);
    // The check comes before atEnd is used, so a failed read is not taken for the end of the log;
    // it also raises a write failure left by the previous pass.
    CheckIoStatus(run.Input, run.Out);
    if (atEnd) return;
    std::string_view line = ReadTextLine(run.Input);
    CheckIoStatus(run.Input, run.Out);
    ++run.LinesRead;
    if (PositionOf(kDisconnectMarker, line) == 0) continue;
    if (!MatchesConnectionFilter(line, run.ConnectionFilter)) continue;
    ++run.LinesProcessed;
    LinePeriod period = ReadLinePeriod(line);
    RollPeriod(run.Report, OutputOf(run), period.LineMonth, period.LineYear);
    TrafficTotals counters = ReadLineCounters(line, run.Separators.DecimalChar);
    AddLineTotals(run.Report, period.LineMonth, period.LineYear, counters);
  }
}

// Only a generation that does not exist is passed over; one that cannot be read would
// make the totals silently incomplete.
void ReadGeneration(Run& run, int generation) {
  std::string fileName = run.LogFileName;
  // Generation 3 of calls.log is calls.log.3, and generation 0 is the plain name.
  if (generation > 0) {
    fileName += '.';
    fileName += static_cast<char>('0' + generation);
  }
  int status = OpenTextInput(run.Input, std::move(fileName));
  if (status == ENOENT || status == ENOTDIR) return;
  if (status != 0) RaiseFailure(FailureClass::EInOutError, IoErrorMessage(status));
  ReadLogLines(run);
  CloseTextInput(run.Input);
  CheckIoStatus(run.Input, run.Out);
}

void WriteStatistics(Run& run, std::int64_t elapsed) {
  WriteLine(run.Out, "");
  CheckIoStatus(run.Input, run.Out);
  std::string line = FormatByPattern(static_cast<long double>(run.LinesRead), "#,###,##0", run.Separators);
  line += " lines read, ";
  line += FormatByPattern(static_cast<long double>(run.LinesProcessed), "#,###,##0", run.Separators);
  line += " lines processed, ";
  line += FormatByPattern(static_cast<long double>(elapsed), "#,##0", run.Separators);
  line += " ms elapsed";
  WriteLine(run.Out, line);
  CheckIoStatus(run.Input, run.Out);
}

// Runs the steps in order and gives the exit code: 1 when the log's name cannot be found, 0 after
// a full report. I/O failures pass through as exceptions.
int Execute(Run& run, int argc, char** argv) {
  WriteLine(run.Out, kBanner);
  WriteLine(run.Out, kNotice);
  WriteLine(run.Out, "");
  WriteFilterLines(run, ConnectionArgument(argc, argv));
  if (!FindLogFileName(run.Input, run.Out, run.LogFileName)) return 1;

  StartReport(run.Report, OutputOf(run));
  run.LinesRead = run.LinesProcessed = 0;
  // Taken after the lookup, so the elapsed time covers the logs and the end of the report but not
  // isdn.cfg.
  run.StartTime = MonotonicMilliseconds();
  for (int generation = kOldestGeneration; generation >= 0; --generation) ReadGeneration(run, generation);
  FinishReport(run.Report, OutputOf(run));
  WriteStatistics(run, MonotonicMilliseconds() - run.StartTime);
  return 0;
}

void WriteFailureReport(Run& run, const Failure& failure, std::string_view moduleName) {
  BlockInterrupts();
  EndStatement(run.Out);  // whatever was written before the failure stands before its report
  std::int64_t line = run.Input.LinesReturned + (failure.Position == LinePosition::LineBeingRead ? 1 : 0);
  // The text goes straight to WriteAll, because Write puts out nothing while Out.Status is set.
  std::string text = FailureReportText(failure, moduleName, run.Input.FileName, line);
  (void)WriteAll(run.Out.Fd, text.data(), text.size());
}

}  // namespace
}  // namespace zevranto

int main(int argc, char** argv) {
  using namespace zevranto;
  std::string moduleName = ExecutableName(argc > 0 ? argv[0] : nullptr);
  // Comes before Run and the locale are set up, so a signal during that work is already reported;
  // the handler side keeps its own copy of the name.
  InstallSignalHandlers(moduleName);
  Run run;
  run.Separators = NationalSeparatorsFrom(ReadLocaleSeparators());
  // Once a separator takes more than one byte, counting bytes would make WriteField pad too
  // little.
  run.Out.CountUtf8Characters = run.Separators.ThousandsChar.size() > 1 || run.Separators.DecimalChar.size() > 1;
  try {
    return Execute(run, argc, argv);
  } catch (const Failure& failure) {
    WriteFailureReport(run, failure, moduleName);
  } catch (const std::bad_alloc&) {
    // No address or line position is known here, so the report shows sixteen zeros and no File
    // line.
    WriteFailureReport(run, Failure{FailureClass::EOutOfMemory, "Out of memory", nullptr}, moduleName);
  }
  return 1;
}
