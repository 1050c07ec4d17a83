/*
 * Wraps the system calls the program needs and turns errors into return values: a negative errno
 * where a descriptor or count comes back, a plain errno from CloseFile and WriteAll.
 * InstallSignalHandlers has to run early, since it stores the module name that OnFatalSignal
 * prints. The handler writes its own report and ends the process without returning to the
 * interrupted code.
 */
#include "run/platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/failure.h"

namespace zevranto {

int OpenReadOnly(const std::string& path) {
  // O_NONBLOCK only for the open itself: a FIFO must not hang the run waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, as close may change errno.
    int error = errno;
    ::close(fd);
    return -error;
  }
  // Opening a directory read-only succeeds, so it has to be told apart here and not by a failed
  // read later.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // Later reads have to wait for data; with the flag left on, an empty pipe would fail with
  // EAGAIN.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

// After EINTR Linux has already released the descriptor, and closing again could hit one opened
// since, so it counts as closed.
int CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write is no error: with 100 bytes asked and 60 taken, the loop goes on with the last
    // 40.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Both parts round down: 12 s and 345678901 ns give 12345.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The first character of a locale string: a whole UTF-8 sequence in a UTF-8 locale,
// otherwise one byte.
static std::string FirstCharacter(const char* text, bool utf8) {
  std::size_t available = std::strlen(text);
  if (available == 0) return {};
  std::size_t length = 1;
  auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells the length: 0xC2 starts two bytes, 0xE2 three, 0xF0 four. The limit below
  // keeps a cut-off sequence inside the string.
  if (utf8 && lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (length > available) length = available;
  return std::string(text, length);
}

LocaleSeparators ReadLocaleSeparators() {
  LocaleSeparators result;
  locale_t numeric = ::newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) {
    // LC_CTYPE may name a locale that is missing while LC_NUMERIC is fine.
    numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (numeric == static_cast<locale_t>(0)) return result;
  }
  bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, numeric), "UTF-8") == 0;
  result.Thousands = FirstCharacter(::nl_langinfo_l(THOUSEP, numeric), utf8);
  result.Decimal = FirstCharacter(::nl_langinfo_l(RADIXCHAR, numeric), utf8);
  ::freelocale(numeric);
  return result;
}

std::string ExecutableName(const char* argv0) {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the length comes from n. When the link cannot be read,
  // argv0 stands in, and a null argv0 gives an empty name.
  std::string full = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
  std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

// What the signal handler needs, prepared before any signal can arrive.
static char gModuleName[256];
static std::size_t gModuleNameLength = 0;

// Bytes beyond capacity are dropped, so a long report is cut and does not overrun the stack
// buffer.
static void AppendRaw(char* buffer, std::size_t& used, std::size_t capacity, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && used < capacity; ++i) buffer[used++] = text[i];
}

static void AppendRaw(char* buffer, std::size_t& used, std::size_t capacity, const char* text) {
  AppendRaw(buffer, used, capacity, text, std::strlen(text));
}

// Async-signal-safe: only stack buffers, write() and _exit().
static void OnFatalSignal(int signal, siginfo_t*, void* context) {
  // These stand for SIGINT and SIGQUIT; the other handled signals replace them.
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
  // The instruction pointer at the moment of the signal; on other processors the address stays
  // zero.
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
  (void)WriteAll(STDOUT_FILENO, report, used);
  ::_exit(1);
}

void InstallSignalHandlers(std::string_view moduleName) {
  gModuleNameLength = moduleName.size() < sizeof gModuleName ? moduleName.size() : sizeof gModuleName;
  std::memcpy(gModuleName, moduleName.data(), gModuleNameLength);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  // SA_RESETHAND puts the default action back on entry, so the same signal is not handled a second
  // time, and the full mask holds other signals back while the report is written.
  fatal.sa_flags = SA_SIGINFO | SA_RESETHAND;
  ::sigfillset(&fatal.sa_mask);
  for (int signal : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &fatal, nullptr);
}

// Blocked signals stay pending and nothing here unblocks them, so this belongs where the run is
// ending.
void BlockInterrupts() {
  sigset_t interrupts;
  ::sigemptyset(&interrupts);
  ::sigaddset(&interrupts, SIGINT);
  ::sigaddset(&interrupts, SIGQUIT);
  ::sigprocmask(SIG_BLOCK, &interrupts, nullptr);
}

}  // namespace zevranto
