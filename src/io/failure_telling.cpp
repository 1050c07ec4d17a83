#include "io/failure_telling.h"

#include <unistd.h>

#include <cerrno>

#include "io/platform.h"
#include "io/signals.h"

namespace zevranto {

void ModuleName::Set(std::string_view name) {
  Length = PutText(name, Text, 0, sizeof Text - 1);
  Text[Length] = '\0';
}

int WriteOutOfMemoryReport(const OutOfMemoryTelling& telling) {
  constexpr std::string_view kMessage = "Out of memory.";
  char text[512];
  std::size_t length = FormatExceptionHeader("EOutOfMemory", telling.Module.View(), 0, text, sizeof text);
  length = PutText(kMessage, text, length, sizeof text);
  if (telling.Route.OnOutput) (void)WriteAll(STDOUT_FILENO, text, length);
  length = FormatErrorLine(kMessage.substr(0, kMessage.size() - 1), text, sizeof text);
  if (telling.Route.LineOnStandardError) (void)WriteAll(STDERR_FILENO, text, length);
  return 1;
}

void WriteErrorLine(std::string_view text) {
  std::string line = ErrorLine(text);
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

// A field's text on standard error: enough to find it in the log.
constexpr std::size_t kQuotedFieldBytes = 60;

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

// After an interrupt, what standard output does not take within this time is given up;
// the line on standard error then has as long again.
constexpr std::int64_t kDrainMilliseconds = 1000;

// What out holds, from the byte reached. A wait that a noted interrupt ends starts the
// time that is left for it, which the deadline keeps for whatever is written after.
static void Drain(Output& out, std::int64_t& deadline) {
  while (out.Drain(deadline, deadline == kNoDeadline) == EINTR) deadline = MonotonicMilliseconds() + kDrainMilliseconds;
}

void ReportFailure(Output& out, FailureRoute route, const Failure& failure, std::string_view moduleName,
                   const TerminalQuoter& quoter) {
  std::int64_t deadline =
      failure.Class == FailureClass::EControlC ? MonotonicMilliseconds() + kDrainMilliseconds : kNoDeadline;
  if (route.OnOutput) {
    out.Append(FailureReportText(failure, moduleName));
    Drain(out, deadline);
  }
  bool closedPipe = out.Status() == EPIPE && failure.Error == EPIPE;
  if (route.LineOnStandardError && !closedPipe) {
    Output errors(STDERR_FILENO, false, "standard error", false);
    errors.Append(FailureLine(failure, quoter));
    if (deadline != kNoDeadline) deadline = MonotonicMilliseconds() + kDrainMilliseconds;
    Drain(errors, deadline);
  }
}

void EndByTermination(Output& out, FailureRoute route, int signal) {
  if (route.OnOutput) (void)out.Drain(MonotonicMilliseconds() + kDrainMilliseconds, false);
  EndBySignal(signal);
}

}  // namespace zevranto
