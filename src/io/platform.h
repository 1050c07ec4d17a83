// The thin layer over POSIX that the rest of the program stands on: files, writes, the
// clock, terminals and the user's numeric locale.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// While one is alive (threads run whose failures are not the run's end), a failed
// allocation keeps the reserve and raises std::bad_alloc at once, in every thread.
struct ReserveKept {
  ReserveKept();
  ~ReserveKept();
  ReserveKept(const ReserveKept&) = delete;
  ReserveKept& operator=(const ReserveKept&) = delete;
};

// Before the first thread: threads allocate from the main thread's heap, and a large block
// is mapped for itself, so that a thread costs what it uses rather than an arena of tens of
// MiB of address space, and gives it all back when it ends.
void ShareOneHeap();

// A read-only mapping of a stretch of a file, moved on as a copy goes through the file from
// its start to its end, for write(2) to take the bytes from where the page cache holds them.
// The bytes are never touched here: a page that cannot be read fails that write with EFAULT,
// where a read by the program would raise SIGBUS.
class FileWindow {
 public:
  static constexpr std::size_t kSpan = std::size_t{1} << 20;
  FileWindow() = default;
  ~FileWindow() { Close(); }
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;
  // The bytes of fd from offset on, at most size of them and none beyond the file's end: in
  // the mapping, made or moved where it does not hold the first; empty where the file ends
  // before offset, or, with errno, where no mapping can be made.
  std::string_view Over(int fd, std::uint64_t offset, std::uint64_t size, int& error);
  void Close();  // unmapped; before the file is closed, whose last reference the mapping holds

 private:
  char* map_ = nullptr;
  std::uint64_t from_ = 0;  // the offset at map_
  std::size_t mapped_ = 0;
};

// What the heap holds free at its end goes back to the system.
void GiveBackFreeMemory();

// A thread on a stack that it maps for itself and unmaps when the thread is joined (the C
// library would keep the stacks of its own threads mapped for later ones). Interrupts
// blocked in the starting thread stay blocked in the new one.
// The stack of a thread that needs little; the thread-local state of the process is put on
// it too, which the sanitizers make large.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZEVRANTO_LARGE_THREAD_STATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZEVRANTO_LARGE_THREAD_STATE 1
#endif
#endif
#ifdef ZEVRANTO_LARGE_THREAD_STATE
constexpr std::size_t kSmallThreadStack = std::size_t{4} << 20;
#else
constexpr std::size_t kSmallThreadStack = 256 * 1024;
#endif

class Thread {
 public:
  Thread() = default;
  ~Thread() { Join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // False where the stack or the thread cannot be had.
  bool Start(std::function<void()> work, std::size_t stackBytes);
  void Join();

 private:
  static void* Run(void* self);
  std::function<void()> work_;
  pthread_t thread_{};
  void* stack_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace zevranto
