// The thin layer over POSIX that the rest of the program stands on: files, standard output,
// the clock, signals and the user's numeric locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevranto {

// Opens an existing file read-only, without creating, locking or blocking on it.
// Returns the descriptor, or -errno. A directory is refused with -EISDIR.
int OpenReadOnly(const std::string& path);

// One read; retried on EINTR. Returns the bytes read, 0 at the end, or -errno.
std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size);

// Returns 0 or errno.
int CloseFile(int fd);

// Writes all bytes, across short writes; returns 0 or errno.
int WriteAll(int fd, const char* data, std::size_t size);

// Whole milliseconds of a clock that is never set back.
std::int64_t MonotonicMilliseconds();

// The thousands separator and the decimal point of the user's numeric locale (LC_ALL,
// LC_NUMERIC, LANG), each one whole character; empty where the locale has none.
// The process locale is left as it is.
struct LocaleSeparators {
  std::string Thousands;
  std::string Decimal;
};
LocaleSeparators ReadLocaleSeparators();

// File name of the running executable, without its directory.
std::string ExecutableName(const char* argv0);

// SIGPIPE is ignored, so that a closed pipe becomes a failed write. SIGINT and SIGQUIT
// write the EControlC report at once and end the process; fatal faults end it the same
// way. The report's module name is fixed here.
void InstallSignalHandlers(std::string_view moduleName);

// Holds Ctrl-C and Ctrl-\ back from here on, so that a failure report being written is
// not followed by a second one.
void BlockInterrupts();

}  // namespace zevranto
