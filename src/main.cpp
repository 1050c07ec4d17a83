// zevranto [OPTION]... [CONNECTION-NAME]: the monthly traffic of the Tarvik dialer's
// connection log.
#include <unistd.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "cli/options.h"
#include "cli/run_plan.h"
#include "io/config_lookup.h"
#include "io/failure_telling.h"
#include "io/generations.h"
#include "io/platform.h"
#include "io/signals.h"
#include "pass/log_pass.h"
#include "pass/pieces.h"
#include "records/tariff.h"

namespace zevranto {
namespace {

constexpr const char* kConfigFile = "isdn.cfg";
constexpr int kOldestGeneration = 9;

int Execute(Run& run) {
  run.Report->Begin(run.Shape);
  LogLookup lookup = FindLogFileName(run.Reader, kConfigFile);
  if (lookup.Error != LookupError::None) {
    run.Report->LogNotFound(lookup.Error);
    if (run.Failures.LineOnStandardError) WriteErrorLine(LookupErrorText(lookup, kConfigFile));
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
  CountOpenedGenerations(run.Pass, run.Reader, generations.All, *run.View, *run.Report);
  run.Pass.Statistics.ElapsedMilliseconds = MonotonicMilliseconds() - start;
  FinishPass(run.Pass, *run.View, *run.Report);
  run.Out.FlushAndCheck();
  if (noLog) WriteErrorLine(noLogLine);
  // A name that no record had is most likely mistyped; the report stands as it is.
  else if (!run.Shape.Records.Connection.Empty() && run.Pass.Statistics.LinesProcessed == 0)
    WriteErrorLine("no record of the connection '" + run.Quoter.Quoted(run.Shape.Records.Connection.Typed()) + "'");
  return run.Report->ExitStatus();
}

int ExecuteAndReport(Run& run, std::string_view moduleName) {
  int terminatedBy = 0;  // the run ends by the signal once the exception is gone
  try {
    return Execute(run);
  } catch (const TerminationRequest& request) {
    terminatedBy = request.Signal;
  } catch (const Failure& failure) {
    ReportFailure(run.Out, run.Failures, failure, moduleName, run.Quoter);
    // An interrupted run ends here: the system takes back its memory whole, where giving
    // back the entries of millions of names one by one takes a second or more.
    if (failure.Class == FailureClass::EControlC) ::_exit(1);
  } catch (const std::bad_alloc&) {
    Failure outOfMemory{FailureClass::EOutOfMemory, "Out of memory", nullptr, {}, 0};
    ReportFailure(run.Out, run.Failures, outOfMemory, moduleName, run.Quoter);
  }
  if (terminatedBy != 0) EndByTermination(run.Out, run.Failures, terminatedBy);
  return 1;
}

// What a failed allocation before the run's own failure path is told by, and the command
// line and the options read so far: kept where the new-handler below finds them.
OutOfMemoryTelling gOutOfMemory;
Options gOptions;
int gArgc = 0;
char** gArgv = nullptr;

// Without the reserve not even the exception can be had: a failed allocation in reading the
// options reads on for the route alone, tells it from the new-handler, allocating nothing,
// and ends the run.
[[noreturn]] void ReportOutOfMemoryWhileReading() {
  ReadOnForTheRoute(gArgc, gArgv, gOptions);
  gOutOfMemory.Route = RouteOf(gOptions, false);
  ::_exit(WriteOutOfMemoryReport(gOutOfMemory));
}

// Memory that could not be set aside, or that runs out as the options are read, is told
// once they are read as far as they could be, where they send the report (with the line on
// standard error too: standard output is not looked at until the run is planned).
int Main(int argc, char** argv, bool reserved) {
  Options& options = gOptions;
  OutOfMemoryTelling& outOfMemory = gOutOfMemory;
  gArgc = argc;
  gArgv = argv;
  if (!reserved) std::set_new_handler(ReportOutOfMemoryWhileReading);
  TerminalQuoter quoter;
  std::string usageError;
  try {
    usageError = ParseOptions(argc, argv, quoter, options);
  } catch (const std::bad_alloc&) {
    reserved = false;
  }
  outOfMemory.Route = RouteOf(options, false);
  if (!reserved) return WriteOutOfMemoryReport(outOfMemory);
  if (!usageError.empty()) return TellUsageError(usageError);
  if (options.Help) return WriteText(HelpText());
  if (options.Version) return WriteText(VersionText());
  if (std::string error = EnterDirectories(options, quoter); !error.empty()) return TellUsageError(error);
  std::optional<Tariff> tariff;
  if (std::string error = ReadTariffOf(options, quoter, tariff); !error.empty()) {
    WriteErrorLine(error);
    return 2;
  }

  outOfMemory.Route = RouteOf(options, IsTerminal(STDOUT_FILENO));
  std::string moduleName = ExecutableName(argc > 0 ? argv[0] : nullptr);
  outOfMemory.Module.Set(moduleName);
  SizesForTests sizes;
#ifdef ZEVRANTO_PIECE_SIZE
  sizes.PieceSize = ZEVRANTO_PIECE_SIZE;  // a build of the tests' own, with tiny pieces
#endif
#ifdef ZEVRANTO_DOCUMENT_BOUND
  sizes.DocumentBound = ZEVRANTO_DOCUMENT_BOUND;  // and documents that go into their file
#endif
  Run run(options, quoter, tariff ? &*tariff : nullptr, outOfMemory.Route, sizes);
  InstallSignalHandlers(moduleName, run.Out, run.Failures);
  return ExecuteAndReport(run, moduleName);
}

}  // namespace
}  // namespace zevranto

// The reserve is taken before anything is allocated. A failure to take it, or a failed
// allocation before the run's own failure path is there (the options, the program's name,
// the output buffer, the read block, the renderer), still ends in the report.
int main(int argc, char** argv) {
  zevranto::ShareOneHeap();
  bool reserved = zevranto::ReserveMemoryForFailures();
  try {
    return zevranto::Main(argc, argv, reserved);
  } catch (const std::bad_alloc&) {
    return zevranto::WriteOutOfMemoryReport(zevranto::gOutOfMemory);
  }
}
