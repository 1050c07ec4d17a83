// How a failure reaches the user: the table's failure report on standard output, a line on
// standard error, or both; the same for the run's own failures, a failed allocation's and
// a fault's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "io/output.h"
#include "io/terminal_text.h"

namespace zevranto {

struct FailureRoute {
  bool OnOutput = true;  // the failure report after what the output holds
  bool LineOnStandardError = true;  // "zevranto: MESSAGE"
};

// The module name that the reports give, kept where a report written without allocating
// finds it; cut at the size of a file name.
struct ModuleName {
  char Text[256] = "zevranto";
  std::size_t Length = 8;
  void Set(std::string_view name);
  std::string_view View() const { return {Text, Length}; }
};

// What a failed allocation outside the run's own failure path is told by, ready before it
// can happen.
struct OutOfMemoryTelling {
  FailureRoute Route;
  ModuleName Module;
};

// The report of a failed allocation, written without allocating; returns the exit status, 1.
int WriteOutOfMemoryReport(const OutOfMemoryTelling& telling);

// ErrorLine(text) on standard error.
void WriteErrorLine(std::string_view text);

// The failure's line on standard error: where it arose and its message without the full
// stop, every text from outside quoted.
std::string FailureLine(const Failure& failure, const TerminalQuoter& quoter);

// The rows written before the failure, its report and the line, as the route has them; after
// an interrupt, standard output gets one second and the line a second of its own, so that
// an output that nobody reads does not take the line's time too. A reader that went away,
// as after "| head", gets no line.
void ReportFailure(Output& out, FailureRoute route, const Failure& failure, std::string_view moduleName,
                   const TerminalQuoter& quoter);

// SIGTERM or SIGHUP: the table's rows reach the file, within one second; no report, and the
// run ends by the signal, so that its status tells which.
[[noreturn]] void EndByTermination(Output& out, FailureRoute route, int signal);

}  // namespace zevranto
