// The thin layer over POSIX that the rest of the program stands on: files, writes, the
// clock, terminals and the user's numeric locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/number_text.h"

namespace zevranto {

// Opens an existing file read-only, without creating, locking or blocking on it.
// Returns the descriptor, or -errno. A directory is refused with -EISDIR, a name that holds
// a NUL byte with -ENOENT.
int OpenReadOnly(const std::string& path);

// The whole of a small file into text, up to limit bytes; 0, errno, or EFBIG beyond limit.
int ReadSmallFile(const std::string& path, std::size_t limit, std::string& text);

// One read. Returns the bytes read, 0 at the end, or -errno (-EINTR when a signal came).
std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size);

// Sets O_NONBLOCK on a descriptor of the program's own.
void SetNonBlocking(int fd);

// Whether a read of fd may wait (a FIFO, a socket, a terminal), unlike one of a regular file.
bool ReadMayWait(int fd);

// Returns 0 or errno.
int CloseFile(int fd);

// Writes all bytes, across short writes, waiting where the descriptor is non-blocking;
// returns 0 or errno. Async-signal-safe.
int WriteAll(int fd, const char* data, std::size_t size);

// Whole milliseconds of a clock that is never set back.
std::int64_t MonotonicMilliseconds();

// The wall clock in local time, as the user's time zone (TZ) has it.
struct LocalTime {
  int Year = 1970, Month = 1, Day = 1;  // Month 1 to 12
  int Hour = 0, Minute = 0, Second = 0;  // Second up to 60 in a leap second
};
LocalTime LocalNow();

// The thousands separator and the decimal character of the user's numeric locale (LC_ALL,
// LC_NUMERIC, LANG), each one whole character; "," and "." where the locale has none.
// The process locale is left as it is.
NationalSeparators ReadNationalSeparators();

// File name of the running executable, without its directory.
std::string ExecutableName(const char* argv0);

bool IsTerminal(int fd);

// Sets memory aside that the first failed allocation gives back, so that the failure can
// still be raised and reported (the exception and the report need a little). False when
// even that much is not to be had.
bool ReserveMemoryForFailures();

}  // namespace zevranto
