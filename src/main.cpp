// zevranto [OPTION]... [CONNECTION-NAME]: the monthly traffic of the Tarvik dialer's
// connection log.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/number_text.h"
#include "cli/options.h"
#include "io/config_lookup.h"
#include "io/document_sink.h"
#include "io/generations.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/platform.h"
#include "io/signals.h"
#include "io/terminal_text.h"
#include "months/connection_totals.h"
#include "months/limit_check.h"
#include "months/month_runs.h"
#include "pass/log_pass.h"
#include "pass/pieces.h"
#include "records/connection_name.h"
#include "records/tariff.h"
#include "render/check_lines.h"
#include "render/machine.h"
#include "render/table.h"

namespace zevranto {
namespace {

constexpr const char* kConfigFile = "isdn.cfg";
constexpr int kOldestGeneration = 9;

std::unique_ptr<Renderer> MakeRenderer(const Options& options, Output& out, const DigitGrouping& grouping,
                                       bool utf8Terminal, const TemporaryPlace& place) {
  if (options.Check) return std::make_unique<CheckRenderer>(out, options.OutputFormat == Format::Json);
  switch (options.OutputFormat) {
    case Format::Table: return std::make_unique<TableRenderer>(out, grouping, utf8Terminal);
    case Format::Csv: return std::make_unique<CsvRenderer>(out, place);
    case Format::Json: return std::make_unique<JsonRenderer>(out, place);
    case Format::Svg: return std::make_unique<SvgRenderer>(out, grouping, place);
  }
  return nullptr;
}

// The month --check looks at: the one asked for, or the clock's.
MonthNumber CheckedMonth(const Options& options, const LocalTime& now) {
  return options.CheckedMonth ? *options.CheckedMonth : MonthOf(now);
}

// Where a machine format's document goes on beyond its bound in memory.
TemporaryPlace PlaceForDocuments(const TerminalQuoter& quoter) {
  TemporaryPlace place;
  place.Directory = TemporaryDirectory();
  place.QuotedName = quoter.Quoted(place.Directory);
#ifdef ZEVRANTO_DOCUMENT_BOUND
  place.Bound = ZEVRANTO_DOCUMENT_BOUND;  // a build of the tests' own, whose documents go into the file
#endif
  return place;
}

// The view, chosen here once: the pass and the renderers follow it.
std::unique_ptr<Summary> MakeView(const Options& options, const Tariff* tariff, const LocalTime& now) {
  if (options.Check) return std::make_unique<LimitCheckTotals>(*tariff, CheckedMonth(options, now), now);
  if (options.PerConnection) return std::make_unique<ConnectionTotals>();
  return std::make_unique<MonthRuns>(tariff, options.Daily ? RunRows::Days : RunRows::Months);
}

struct Run {
  Run(const Options& options, const TerminalQuoter& quoter, NationalSeparators separators, const Tariff* tariff)
      : Opts(options),
        Quoter(quoter),
        Separators(std::move(separators)),
        Grouping(Separators),
        Terminal(IsTerminal(STDOUT_FILENO)),
        Out(STDOUT_FILENO, Terminal),
        Reader(&Out),
        Now(LocalNow()),
        Documents(PlaceForDocuments(quoter)),
        Report(MakeRenderer(options, Out, Grouping, quoter.Utf8(), Documents)),
        View(MakeView(options, tariff, Now)) {
    Shape.PerConnection = options.PerConnection;
    Shape.Daily = options.Daily;
    Shape.Records = {ConnectionFilter(options.Connection, quoter.Utf8()), options.From, options.To};
    if (options.Check) Shape.Records.From = Shape.Records.To = CheckedMonth(options, Now);
    Shape.Costs = tariff != nullptr;
    if (tariff) Shape.Currency = tariff->Currency;
    Pass.Settings.Records = Shape.Records;
    Pass.Settings.DecimalChar = Separators.DecimalChar;
    // --check without a cost limit shows no cost, so none is reckoned (nor can fail).
    Pass.Settings.Costs = options.Check && tariff && !tariff->LimitCost ? nullptr : tariff;
    Pass.Jobs = options.Jobs ? *options.Jobs : AvailableProcessors();
#ifdef ZEVRANTO_PIECE_SIZE
    Pass.PieceSize = ZEVRANTO_PIECE_SIZE;  // a build of the tests' own, with tiny pieces
#endif
  }

  bool Table() const { return Opts.OutputFormat == Format::Table && !Opts.Check; }
  // A failure also gets a line on standard error where the user may not see the report.
  bool ErrorLineWanted() const { return !Table() || !Terminal; }

  const Options& Opts;
  const TerminalQuoter& Quoter;
  NationalSeparators Separators;
  DigitGrouping Grouping;
  bool Terminal;  // standard output is one
  Output Out;
  LineReader Reader;
  LocalTime Now;  // for --check
  TemporaryPlace Documents;
  std::unique_ptr<Renderer> Report;
  std::unique_ptr<Summary> View;
  ReportShape Shape;
  LogPass Pass;
};

// A line on standard error, where the user sees it when the output goes elsewhere.
void WriteErrorLine(std::string_view text) {
  std::string line = ErrorLine(text);
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

void ReportLookupError(Run& run, const LogLookup& lookup) {
  run.Report->LogNotFound(lookup.Error);
  if (lookup.Error == LookupError::NoConfigFile) {
    // One that is there but cannot be read is named with the reason.
    bool missing = lookup.OpenError == ENOENT || lookup.OpenError == ENOTDIR;
    if (run.ErrorLineWanted())
      WriteErrorLine(missing ? "isdn.cfg not found (run it in the dialer's program directory, or give -C DIR)"
                             : std::string(kConfigFile) + ": " + IoErrorMessage(lookup.OpenError));
  } else {
    if (run.ErrorLineWanted()) WriteErrorLine("isdn.cfg: no LogFile entry");
  }
}

std::string GenerationName(const std::string& logFileName, int generation) {
  if (generation == 0) return logFileName;
  return logFileName + '.' + static_cast<char>('0' + generation);
}

// The generations' descriptors, closed on every way out.
struct OpenedGenerations {
  std::vector<OpenedGeneration> All;
  ~OpenedGenerations() { CloseGenerations(All); }
};

// Only a generation that does not exist is passed over (a name too long for the file
// system cannot exist either); one that cannot be read would make the totals silently
// incomplete, and ends the run at its turn. One that found no descriptor free is opened now.
void ReadGeneration(Run& run, OpenedGeneration& generation) {
  int status = generation.Error;
  if (generation.Fd >= 0) {
    run.Reader.Adopt(generation.Fd, generation.Name);
    generation.Fd = -1;
  } else if (status == EMFILE || status == ENFILE) {
    status = run.Reader.Open(generation.Name);
  }
  if (status == ENOENT || status == ENOTDIR || status == ENAMETOOLONG) return;
  if (status != 0) RaiseIoError(status, generation.Name);
  CountGenerationInPieces(run.Pass, run.Reader, *run.View, *run.Report);
  run.Reader.Close();
}

int Execute(Run& run) {
  run.Report->Begin(run.Shape);
  LogLookup lookup = FindLogFileName(run.Reader, kConfigFile);
  if (lookup.Error != LookupError::None) {
    ReportLookupError(run, lookup);
    run.Out.FlushAndCheck();
    return 1;
  }

  run.Report->RowsBegin();
  std::int64_t start = MonotonicMilliseconds();
  std::vector<std::string> names;
  for (int generation = kOldestGeneration; generation >= 0; --generation)
    names.push_back(GenerationName(lookup.LogFileName, generation));
  OpenedGenerations generations{OpenGenerations(names)};
  // A log that is not there is told, also on a terminal: its report of zeros looks like a
  // quiet month. --check, whose status a cron job acts on, prints no figures then.
  bool noLog = NoneExists(generations.All);
  std::string noLogLine = "'" + run.Quoter.Quoted(lookup.LogFileName) + "': no such file, nor any older generation";
  if (noLog && run.Opts.Check) {
    WriteErrorLine(noLogLine);
    return 1;
  }
  for (OpenedGeneration& generation : generations.All) ReadGeneration(run, generation);
  run.Pass.Statistics.ElapsedMilliseconds = MonotonicMilliseconds() - start;
  FinishPass(run.Pass, *run.View, *run.Report);
  run.Out.FlushAndCheck();
  if (noLog) WriteErrorLine(noLogLine);
  // A name that no record had is most likely mistyped; the report stands as it is.
  else if (!run.Shape.Records.Connection.Empty() && run.Pass.Statistics.LinesProcessed == 0)
    WriteErrorLine("no record of the connection '" + run.Quoter.Quoted(run.Shape.Records.Connection.Typed()) + "'");
  return run.Report->ExitStatus();
}

// After an interrupt, what standard output does not take within this time is given up;
// the line on standard error then has as long again.
constexpr std::int64_t kDrainMilliseconds = 1000;

// What out holds, from the byte reached. A wait that a noted interrupt ends starts the
// time that is left for it, which the deadline keeps for whatever is written after.
void Drain(Output& out, std::int64_t& deadline) {
  while (out.Drain(deadline, deadline == kNoDeadline) == EINTR) deadline = MonotonicMilliseconds() + kDrainMilliseconds;
}

// A field's text on standard error: enough to find it in the log.
constexpr std::size_t kQuotedFieldBytes = 60;

// The failure on standard error: where it arose and its message without the full stop,
// every text from outside quoted.
std::string FailureLine(const Failure& failure, const TerminalQuoter& quoter) {
  std::string_view whole = failure.Message;
  std::string message;
  if (failure.QuotedLength > 0) {
    message.assign(whole.substr(0, failure.QuotedFrom));
    message += quoter.Quoted(whole.substr(failure.QuotedFrom, failure.QuotedLength), kQuotedFieldBytes);
    message += whole.substr(failure.QuotedFrom + failure.QuotedLength);
  } else {
    message.assign(whole);
  }
  if (!message.empty() && message.back() == '.') message.pop_back();
  std::string where = quoter.Quoted(failure.File);
  if (failure.Line > 0) where += ':' + std::to_string(failure.Line);
  return ErrorLine(where.empty() ? message : where + ": " + message);
}

// The rows written before the failure, its report and the line on standard error; after
// an interrupt, standard output gets one second and the line a second of its own, so that
// an output that nobody reads does not take the line's time too.
void ReportFailure(Run& run, const Failure& failure, std::string_view moduleName) {
  std::int64_t deadline =
      failure.Class == FailureClass::EControlC ? MonotonicMilliseconds() + kDrainMilliseconds : kNoDeadline;
  if (run.Table()) {
    run.Out.Append(FailureReportText(failure, moduleName));
    Drain(run.Out, deadline);
  }
  // A reader that went away, as after "| head", wants no word about it.
  bool closedPipe = run.Out.Status() == EPIPE && failure.Error == EPIPE;
  if (run.ErrorLineWanted() && !closedPipe) {
    Output errors(STDERR_FILENO, false, "standard error", false);
    errors.Append(FailureLine(failure, run.Quoter));
    if (deadline != kNoDeadline) deadline = MonotonicMilliseconds() + kDrainMilliseconds;
    Drain(errors, deadline);
  }
}

// SIGTERM or SIGHUP: the table's rows reach the file, within one second; no report, and
// the run ends by the signal, so that its status tells which.
[[noreturn]] void EndByTermination(Run& run, int signal) {
  if (run.Table()) (void)run.Out.Drain(MonotonicMilliseconds() + kDrainMilliseconds, false);
  EndBySignal(signal);
}

int ExecuteAndReport(Run& run, std::string_view moduleName) {
  int terminatedBy = 0;  // the run ends by the signal once the exception is gone
  try {
    return Execute(run);
  } catch (const TerminationRequest& request) {
    terminatedBy = request.Signal;
  } catch (const Failure& failure) {
    ReportFailure(run, failure, moduleName);
    // An interrupted run ends here: the system takes back its memory whole, where giving
    // back the entries of millions of names one by one takes a second or more.
    if (failure.Class == FailureClass::EControlC) ::_exit(1);
  } catch (const std::bad_alloc&) {
    ReportFailure(run, Failure{FailureClass::EOutOfMemory, "Out of memory", nullptr, {}, 0}, moduleName);
  }
  if (terminatedBy != 0) EndByTermination(run, terminatedBy);
  return 1;
}

// A usage error is found before anything is printed: one line on standard error, status 2.
int UsageError(const std::string& error) {
  std::string line = UsageErrorLine(error);
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
  return 2;
}

// --help and --version: a failed write is told as every other one is; a closed pipe stays silent.
int WriteText(const std::string& text) {
  int error = WriteAll(STDOUT_FILENO, text.data(), text.size());
  if (error == 0) return 0;
  if (error != EPIPE) WriteErrorLine("standard output: " + IoErrorMessage(error));
  return 1;
}

// Each directory from the one before, as make -C and git -C do.
std::string EnterDirectories(const std::vector<std::string>& directories, const TerminalQuoter& quoter) {
  for (const std::string& directory : directories)
    if (::chdir(directory.c_str()) != 0)
      return "cannot enter directory '" + quoter.Quoted(directory) + "': " + std::strerror(errno);
  return {};
}

// The largest tariff file read: far more than any plan needs.
constexpr std::size_t kMaxTariffBytes = std::size_t{1} << 20;

// The tariff file, relative to the directory entered; a file that cannot be read or a bad
// line is a usage error, and so is --check with no limit to watch. Empty when all is well.
std::string ReadTariff(const Options& options, const TerminalQuoter& quoter, Tariff& tariff) {
  const std::string& file = *options.TariffFile;
  std::string text;
  if (int error = ReadSmallFile(file, kMaxTariffBytes, text); error != 0)
    return quoter.Quoted(file) + ": " + (error == EFBIG ? "too large for a tariff file" : std::strerror(error));
  if (std::optional<TariffError> bad = ParseTariff(text, quoter, tariff))
    return quoter.Quoted(file) + ":" + std::to_string(bad->Line) + ": " + bad->Message;
  if (options.Check && !tariff.LimitMinutes && !tariff.LimitMByte && !tariff.LimitCost)
    return quoter.Quoted(file) + ": no limit for --check (limit-minutes, limit-mbyte or limit-cost)";
  return {};
}

// What the report of a failed allocation outside the run's own failure path needs,
// prepared before it can happen: it is written without allocating.
struct OutOfMemoryReport {
  bool OnOutput = true;  // the table's failure report on standard output
  bool LineOnStandardError = true;
  char ModuleName[256] = "zevranto";
};

// Before the options are read: whether they ask for a machine format or --check, looked at
// without allocating ("--fo" and "--c" begin no other option).
bool AsksForMachineFormat(int argc, char** argv) {
  bool machine = false;
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strncmp(argv[i], "--c", 3) == 0) return true;
    if (std::strncmp(argv[i], "--fo", 4) != 0) continue;
    const char* equals = std::strchr(argv[i], '=');
    const char* value = equals ? equals + 1 : i + 1 < argc ? argv[i + 1] : "";
    machine = std::strcmp(value, "table") != 0;
  }
  return machine;
}

int WriteOutOfMemory(const OutOfMemoryReport& report) {
  char text[512];
  std::size_t length = FormatExceptionHeader("EOutOfMemory", report.ModuleName, 0, text, sizeof text);
  constexpr std::string_view kMessage = "Out of memory.";
  length = PutText(kMessage, text, length, sizeof text);
  if (report.OnOutput) (void)WriteAll(STDOUT_FILENO, text, length);
  length = FormatErrorLine(kMessage.substr(0, kMessage.size() - 1), text, sizeof text);
  if (report.LineOnStandardError) (void)WriteAll(STDERR_FILENO, text, length);
  return 1;
}

int Main(int argc, char** argv, OutOfMemoryReport& oom) {
  TerminalQuoter quoter;
  ParsedOptions parsed = ParseOptions(argc, argv, quoter);
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  const Options& options = parsed.Values;
  if (options.Help) return WriteText(HelpText());
  if (options.Version) return WriteText(VersionText());
  if (std::string error = EnterDirectories(options.Directories, quoter); !error.empty()) return UsageError(error);
  std::optional<Tariff> tariff;
  if (options.TariffFile) {
    if (std::string error = ReadTariff(options, quoter, tariff.emplace()); !error.empty()) {
      WriteErrorLine(error);
      return 2;
    }
  }

  bool table = options.OutputFormat == Format::Table && !options.Check;
  oom.OnOutput = table;
  oom.LineOnStandardError = !table || !IsTerminal(STDOUT_FILENO);
  std::string moduleName = ExecutableName(argc > 0 ? argv[0] : nullptr);
  std::snprintf(oom.ModuleName, sizeof oom.ModuleName, "%s", moduleName.c_str());
  Run run(options, quoter, ReadNationalSeparators(), tariff ? &*tariff : nullptr);
  InstallSignalHandlers(moduleName, run.Out, {run.Table(), run.ErrorLineWanted()});
  return ExecuteAndReport(run, moduleName);
}

}  // namespace
}  // namespace zevranto

// The program's name, the output buffer, the read block and the renderer are allocated
// before the run's own failure path is there: a failure of one still ends in the report.
int main(int argc, char** argv) {
  zevranto::ShareOneHeap();
  zevranto::OutOfMemoryReport outOfMemory;
  outOfMemory.OnOutput = !zevranto::AsksForMachineFormat(argc, argv);
  if (!zevranto::ReserveMemoryForFailures()) return zevranto::WriteOutOfMemory(outOfMemory);
  try {
    return zevranto::Main(argc, argv, outOfMemory);
  } catch (const std::bad_alloc&) {
    return zevranto::WriteOutOfMemory(outOfMemory);
  }
}
