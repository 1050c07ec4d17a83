#include "io/signals.h"

#include <poll.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/failure.h"
#include "io/platform.h"

namespace zevranto {

// What the signal handlers need, prepared before any signal can arrive.
static volatile sig_atomic_t gNotedSignal = 0;
static ModuleName gModuleName;
static Output* gOutput = nullptr;
static FailureRoute gRoute;

static constexpr int kNotedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

static void OnNotedSignal(int signal) {
  if (gNotedSignal == 0) gNotedSignal = signal;
}

// Async-signal-safe: only stack buffers, write(), poll() and _exit().
static void OnFatalSignal(int signal, siginfo_t*, void* context) {
  const char* className = "EAccessViolation";
  const char* message = "Access violation.";
  if (signal == SIGFPE) {
    className = "EZeroDivide";
    message = "Floating point division by zero.";
  } else if (signal == SIGILL) {
    className = "EPrivilege";
    message = "Privileged instruction.";
  }
  std::uintptr_t address = 0;
#if defined(__x86_64__)
  if (context) address = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  char report[512];
  std::size_t used = FormatExceptionHeader(className, gModuleName.View(), address, report, sizeof report);
  used = PutText(message, report, used, sizeof report);
  if (gRoute.OnOutput && gOutput) {
    gOutput->FlushFromSignalHandler();
    (void)WriteAll(gOutput->Fd(), report, used);
  }
  if (gRoute.LineOnStandardError) {
    char line[128];
    std::string_view withoutFullStop(message, std::strlen(message) - 1);
    (void)WriteAll(STDERR_FILENO, line, FormatErrorLine(withoutFullStop, line, sizeof line));
  }
  ::_exit(1);
}

void InstallSignalHandlers(std::string_view moduleName, Output& output, FailureRoute route) {
  gOutput = &output;
  gRoute = route;
  gModuleName.Set(moduleName);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);  // a file-size limit becomes a failed write (EFBIG)

  struct sigaction noted {};
  noted.sa_handler = OnNotedSignal;
  ::sigfillset(&noted.sa_mask);
  noted.sa_flags = 0;  // no SA_RESTART: a blocking read or write returns with EINTR
  for (int signal : kNotedSignals) ::sigaction(signal, &noted, nullptr);

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  fatal.sa_flags = SA_SIGINFO | SA_RESETHAND;
  ::sigfillset(&fatal.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &fatal, nullptr);
}

int NotedSignal() { return gNotedSignal; }

sigset_t NotedSignals() {
  sigset_t noted;
  ::sigemptyset(&noted);
  for (int signal : kNotedSignals) ::sigaddset(&noted, signal);
  return noted;
}

void RaiseIfInterrupted() {
  int signal = gNotedSignal;
  if (signal == 0) return;
  if (signal == SIGTERM || signal == SIGHUP) throw TerminationRequest{signal};
  RaiseFailure(FailureClass::EControlC, "Control-C hit");
}

void EndBySignal(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // the default action of these signals ends the process; this is never reached
}

int WaitForDescriptor(int fd, short events, std::int64_t deadline, bool stopOnNote) {
  sigset_t noted = NotedSignals(), previous;
  // With the signals held back, a note cannot come between the look at it and the wait;
  // ppoll lets them in for the wait alone.
  ::sigprocmask(SIG_BLOCK, &noted, &previous);
  sigset_t during = previous;
  for (int signal : kNotedSignals) ::sigdelset(&during, signal);
  int result = 0;
  for (;;) {
    if (stopOnNote && gNotedSignal != 0) {
      result = EINTR;
      break;
    }
    timespec timeout{};
    if (deadline != kNoDeadline) {
      std::int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) {
        result = ETIMEDOUT;
        break;
      }
      timeout.tv_sec = static_cast<time_t>(left / 1000);
      timeout.tv_nsec = static_cast<long>(left % 1000) * 1000000;
    }
    pollfd ready{fd, events, 0};
    int n = ::ppoll(&ready, 1, deadline == kNoDeadline ? nullptr : &timeout, &during);
    if (n > 0 || (n < 0 && errno != EINTR)) break;  // ready, or a failure the next call tells
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace zevranto
