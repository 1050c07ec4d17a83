#include "io/signals.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "io/platform.h"

namespace zevranto {

// What the signal handler needs, prepared before any signal can arrive.
static char gModuleName[256];
static std::size_t gModuleNameLength = 0;
static Output* gOutput = nullptr;
static InterruptReport gReport;

static void AppendRaw(char* buffer, std::size_t& used, std::size_t capacity, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && used < capacity; ++i) buffer[used++] = text[i];
}

static void AppendRaw(char* buffer, std::size_t& used, std::size_t capacity, const char* text) {
  AppendRaw(buffer, used, capacity, text, std::strlen(text));
}

// Async-signal-safe: only stack buffers, write(), poll() and _exit().
static void OnFatalSignal(int signal, siginfo_t*, void* context) {
  const char* className = "EControlC";
  const char* message = "Control-C hit.";
  if (signal == SIGSEGV || signal == SIGBUS) {
    className = "EAccessViolation";
    message = "Access violation.";
  } else if (signal == SIGFPE) {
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
  std::size_t used = 0;
  AppendRaw(report, used, sizeof report, "Exception ");
  AppendRaw(report, used, sizeof report, className);
  AppendRaw(report, used, sizeof report, " in module ");
  AppendRaw(report, used, sizeof report, gModuleName, gModuleNameLength);
  AppendRaw(report, used, sizeof report, " at ");
  char hex[kAddressDigits];
  FormatAddress(address, hex);
  AppendRaw(report, used, sizeof report, hex, kAddressDigits);
  AppendRaw(report, used, sizeof report, ".\r\n");
  AppendRaw(report, used, sizeof report, message);
  if (gReport.OnOutput && gOutput) {
    gOutput->FlushFromSignalHandler();
    (void)WriteAll(gOutput->Fd(), report, used);
  }
  if (gReport.LineOnStandardError) {
    char line[128];
    std::size_t length = 0;
    AppendRaw(line, length, sizeof line, "zevranto: ");
    AppendRaw(line, length, sizeof line, message, std::strlen(message) - 1);  // without its full stop
    AppendRaw(line, length, sizeof line, "\n");
    (void)WriteAll(STDERR_FILENO, line, length);
  }
  ::_exit(1);
}

void InstallSignalHandlers(std::string_view moduleName, Output& output, InterruptReport report) {
  gOutput = &output;
  gReport = report;
  gModuleNameLength = moduleName.size() < sizeof gModuleName ? moduleName.size() : sizeof gModuleName;
  std::memcpy(gModuleName, moduleName.data(), gModuleNameLength);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);  // a file-size limit becomes a failed write (EFBIG)

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  fatal.sa_flags = SA_SIGINFO | SA_RESETHAND;
  ::sigfillset(&fatal.sa_mask);
  for (int signal : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &fatal, nullptr);
}

}  // namespace zevranto
