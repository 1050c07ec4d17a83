#include "io/platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The new-handler's own state, as a signal handler's. Threads may fail at once: the
// reserve is taken by one exchange, and while it is kept (a pass on many threads, whose
// failures end in the sequential pass) a failure leaves it where it is.
static std::atomic<void*> gReserve{nullptr};
static std::atomic<int> gReserveKept{0};

static void GiveBackReserve() {
  if (gReserveKept.load(std::memory_order_acquire) == 0) {
    if (void* reserve = gReserve.exchange(nullptr, std::memory_order_acq_rel)) {
      std::free(reserve);
      std::set_new_handler(nullptr);  // the next failure raises std::bad_alloc
      return;  // operator new tries again
    }
  }
  throw std::bad_alloc();
}

bool ReserveMemoryForFailures() {
  constexpr std::size_t kReserve = 256 * 1024;
  void* reserve = std::malloc(kReserve);
  if (!reserve) return false;
  std::memset(reserve, 0, kReserve);  // mapped now, not when it is needed
  gReserve.store(reserve, std::memory_order_release);
  std::set_new_handler(GiveBackReserve);
  return true;
}

ReserveKept::ReserveKept() { gReserveKept.fetch_add(1, std::memory_order_acq_rel); }
ReserveKept::~ReserveKept() { gReserveKept.fetch_sub(1, std::memory_order_acq_rel); }

void ShareOneHeap() {
#ifdef __GLIBC__
  // Every thread of its own would reserve an arena of 64 MiB of address space.
  ::mallopt(M_ARENA_MAX, 1);
  // A large block is mapped for itself and unmapped when freed, with every number of threads:
  // the threshold that the C library raises as it goes would leave the threads' large
  // blocks in the heap, which does not shrink below what is still used at its top.
  ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

std::string_view FileWindow::Over(int fd, std::uint64_t offset, std::uint64_t size, int& error) {
  // Only the bytes the file still holds: a device that reads nothing (/dev/null) would take
  // pages beyond its end without the EFAULT by which the copy learns that they are gone.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    return {};
  }
  auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (offset >= fileSize) return {};
  size = std::min(size, fileSize - offset);
  if (!map_ || offset < from_ || offset >= from_ + mapped_) {
    Close();
    static const auto kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::uint64_t from = offset / kPage * kPage;
    void* map = ::mmap(nullptr, kSpan, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
    if (map == MAP_FAILED) {
      error = errno;
      return {};
    }
    map_ = static_cast<char*>(map);
    from_ = from;
    mapped_ = kSpan;
  }
  auto at = static_cast<std::size_t>(offset - from_);
  return {map_ + at, static_cast<std::size_t>(std::min<std::uint64_t>(size, mapped_ - at))};
}

void FileWindow::Close() {
  if (map_) ::munmap(map_, mapped_);
  map_ = nullptr;
}

void GiveBackFreeMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

void* Thread::Run(void* self) {
  static_cast<Thread*>(self)->work_();
  return nullptr;
}

bool Thread::Start(std::function<void()> work, std::size_t stackBytes) {
  if (stack_) return false;
  std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  stackBytes = (stackBytes + page - 1) / page * page;
  // A page below the stack that no access passes unnoticed.
  void* mapped = ::mmap(nullptr, stackBytes + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return false;
  char* base = static_cast<char*>(mapped) + page;
  pthread_attr_t attributes;
  bool started = ::mprotect(base, stackBytes, PROT_READ | PROT_WRITE) == 0 && ::pthread_attr_init(&attributes) == 0;
  if (started) {
    work_ = std::move(work);
    started = ::pthread_attr_setstack(&attributes, base, stackBytes) == 0 &&
              ::pthread_create(&thread_, &attributes, Run, this) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  if (!started) {
    ::munmap(mapped, stackBytes + page);
    return false;
  }
  stack_ = mapped;
  mapped_ = stackBytes + page;
  return true;
}

void Thread::Join() {
  if (!stack_) return;
  ::pthread_join(thread_, nullptr);
  ::munmap(stack_, mapped_);
  stack_ = nullptr;
}

}  // namespace zevranto
