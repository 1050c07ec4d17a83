#include "io/platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace zevranto {

int OpenReadOnly(const std::string& path) {
  // The system would cut the name at a NUL byte and open another file; no file has such a name.
  if (path.find('\0') != std::string::npos) return -ENOENT;
  // O_NONBLOCK only for the open itself: a FIFO must not hang the run waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return -error;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int ReadSmallFile(const std::string& path, std::size_t limit, std::string& text) {
  int fd = OpenReadOnly(path);
  if (fd < 0) return -fd;
  text.clear();
  char block[4096];
  int error = 0;
  for (;;) {
    std::ptrdiff_t n = ReadSome(fd, block, sizeof block);
    if (n == -EINTR) continue;
    if (n <= 0) {
      error = static_cast<int>(-n);
      break;
    }
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      error = EFBIG;
      break;
    }
    text.append(block, static_cast<std::size_t>(n));
  }
  (void)CloseFile(fd);  // read only: nothing is lost when the close fails
  return error;
}

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n = ::read(fd, buffer, size);
  return n >= 0 ? n : -errno;
}

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool ReadMayWait(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
}

int CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      // Standard output may be a non-blocking pipe: wait until the reader makes room.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

LocalTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The first character of a locale string: a whole UTF-8 sequence in a UTF-8 locale,
// otherwise one byte.
static std::string FirstCharacter(const char* text, bool utf8) {
  std::size_t available = std::strlen(text);
  if (available == 0) return {};
  std::size_t length = 1;
  auto lead = static_cast<unsigned char>(text[0]);
  if (utf8 && lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (length > available) length = available;
  return std::string(text, length);
}

NationalSeparators ReadNationalSeparators() {
  NationalSeparators separators;
  locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return separators;
  // The numeric category's own codeset: LC_CTYPE may be C while LC_NUMERIC is UTF-8.
  bool utf8 = std::strcmp(::nl_langinfo_l(_NL_NUMERIC_CODESET, numeric), "UTF-8") == 0;
  std::string thousands = FirstCharacter(::nl_langinfo_l(THOUSEP, numeric), utf8);
  std::string decimal = FirstCharacter(::nl_langinfo_l(RADIXCHAR, numeric), utf8);
  ::freelocale(numeric);
  if (!thousands.empty()) separators.ThousandsChar = std::move(thousands);
  if (!decimal.empty()) separators.DecimalChar = std::move(decimal);
  return separators;
}

std::string ExecutableName(const char* argv0) {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string full = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
  std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

// The new-handler's own state, as a signal handler's.
static void* gReserve = nullptr;

static void GiveBackReserve() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);  // the next failure raises std::bad_alloc
}

bool ReserveMemoryForFailures() {
  constexpr std::size_t kReserve = 256 * 1024;
  gReserve = std::malloc(kReserve);
  if (!gReserve) return false;
  std::memset(gReserve, 0, kReserve);  // mapped now, not when it is needed
  std::set_new_handler(GiveBackReserve);
  return true;
}

}  // namespace zevranto
