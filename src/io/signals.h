// Interrupts and fatal faults. SIGINT, SIGQUIT, SIGTERM and SIGHUP are only noted by their
// handler; the run looks at the note once per block it works on and inside every wait,
// and ends itself from there. Fatal faults write the failure report from the handler.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "io/failure_telling.h"
#include "io/output.h"
#include "io/platform.h"

namespace zevranto {

// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a file-size limit becomes a
// failed write. SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted (without SA_RESTART, so that
// a blocking call returns). Fatal faults end the process from the handler with status 1.
// The module name is fixed here; output must outlive the run. A fault is told as the route
// has it ("zevranto: Access violation" and the like on standard error).
void InstallSignalHandlers(std::string_view moduleName, Output& output, FailureRoute route);

// SIGTERM or SIGHUP: the run is to end as that signal ends it.
struct TerminationRequest {
  int Signal;
};

// The signal noted first, or 0.
int NotedSignal();

// The signals that are noted, as a set: a thread that blocks them leaves them to the others.
sigset_t NotedSignals();

// Raises EControlC for a noted SIGINT or SIGQUIT, TerminationRequest for SIGTERM or
// SIGHUP; does nothing when none was noted.
void RaiseIfInterrupted();

// Starts threads[i] on work(i) for each i below count, on stacks of stackBytes, with the
// interrupts blocked in them: only the thread that writes the output handles them. Returns
// how many started: a thread that cannot be had, or memory that runs out, ends the row.
template <typename Work>
unsigned StartWithoutInterrupts(Thread* threads, unsigned count, std::size_t stackBytes, const Work& work) {
  sigset_t interrupts = NotedSignals(), previous;
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  unsigned started = 0;
  try {
    for (; started < count; ++started)
      if (!threads[started].Start([work, started] { work(started); }, stackBytes)) break;
  } catch (const std::bad_alloc&) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

// A loop that renders rows looks at the note once per this many: about as often as the
// pass looks once a block, where every record of the block ends a row.
constexpr std::size_t kRowsPerLook = 256;

// Ends the process by the signal's default action.
[[noreturn]] void EndBySignal(int signal);

// Milliseconds of the monotonic clock; kNoDeadline waits for as long as it takes.
constexpr std::int64_t kNoDeadline = -1;

// Waits until fd is ready for events (POLLIN, POLLOUT). Returns 0 when it is (or has
// failed, which the next call on it tells), EINTR when stopOnNote and a signal is noted
// (before or during the wait, without a race), ETIMEDOUT at the deadline.
int WaitForDescriptor(int fd, short events, std::int64_t deadline, bool stopOnNote);

}  // namespace zevranto
