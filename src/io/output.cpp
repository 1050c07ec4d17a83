#include "io/output.h"

#include <limits.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/failure.h"
#include "io/platform.h"
#include "io/signals.h"

namespace zevranto {

static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handler reads the buffered length");

// A write to a file takes at most this much, so that a statement of gigabytes gives way to
// an interrupt.
constexpr std::size_t kLargestWrite = std::size_t{16} << 20;

// The kind of file, or 0 where it cannot be told.
static mode_t KindOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A regular file or a device takes a buffer in one write; elsewhere a write may wait.
static bool WriteMayWait(int fd) {
  mode_t kind = KindOf(fd);
  return S_ISFIFO(kind) || S_ISSOCK(kind) || ::isatty(fd) == 1;
}

// A device that is not a terminal.
static bool IsOtherDevice(int fd) {
  mode_t kind = KindOf(fd);
  return (S_ISCHR(kind) || S_ISBLK(kind)) && ::isatty(fd) != 1;
}

Output::Output(int fd, bool lineBuffered, std::string name, bool withBuffer)
    : fd_(fd),
      lineBuffered_(lineBuffered),
      chunked_(WriteMayWait(fd)),
      device_(IsOtherDevice(fd)),
      name_(std::move(name)),
      buffer_(withBuffer ? new char[kCapacity] : nullptr),
      capacity_(withBuffer ? kCapacity : 0) {}

Output::Output(InMemory memory)
    : fd_(-1),
      inMemory_(true),
      lineBuffered_(false),
      chunked_(false),
      device_(false),
      name_("text"),
      buffer_(new char[memory.Room]),
      capacity_(memory.Room) {}

// Room that grows by doubling, without filling: the bytes after the text are never read.
void Output::GrowTo(std::size_t room) {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (room <= capacity_ - used) return;
  std::size_t capacity = std::max(capacity_ * 2, used + room);
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (used > 0) std::memcpy(grown.get(), buffer_.get(), used);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

int Output::WriteOut(std::string_view bytes, std::size_t& done, std::int64_t deadline, bool stopOnNote) {
  while (done < bytes.size()) {
    if (stopOnNote && NotedSignal() != 0) return EINTR;
    if (chunked_) {
      if (int waited = WaitForDescriptor(fd_, POLLOUT, deadline, stopOnNote); waited != 0) return waited;
    }
    std::size_t piece = bytes.size() - done;
    if (chunked_ && piece > PIPE_BUF) piece = PIPE_BUF;  // room for PIPE_BUF bytes is what POLLOUT promises
    if (piece > kLargestWrite)
      piece = kLargestWrite;  // a file takes a large statement in steps, each after a look at the note
    ssize_t n = ::write(fd_, bytes.data() + done, piece);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // A non-blocking descriptor: wait until the reader makes room.
    if (int waited = WaitForDescriptor(fd_, POLLOUT, deadline, stopOnNote); waited != 0) return waited;
  }
  return 0;
}

void Output::Flush() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (used == 0 || inMemory_) return;
  if (status_ == 0) {
    std::size_t done = written_.load(std::memory_order_relaxed);
    int error = WriteOut({buffer_.get(), used}, done, kNoDeadline, true);
    written_.store(done, std::memory_order_relaxed);
    if (error == EINTR) RaiseIfInterrupted();  // the rest stays for Drain
    status_ = error;
  }
  written_.store(0, std::memory_order_relaxed);
  used_.store(0, std::memory_order_relaxed);
}

void Output::FlushAndCheck() {
  Flush();
  if (status_ != 0) RaiseIoError(status_, name_);
}

int Output::Drain(std::int64_t deadline, bool stopOnNote) {
  if (status_ != 0 || inMemory_) return status_;
  std::size_t used = used_.load(std::memory_order_relaxed);
  std::size_t done = written_.load(std::memory_order_relaxed);
  int error = WriteOut({buffer_.get(), used}, done, deadline, stopOnNote);
  written_.store(done, std::memory_order_relaxed);
  if (error == 0) {
    written_.store(0, std::memory_order_relaxed);
    used_.store(0, std::memory_order_relaxed);
    error = WriteOut(large_, largeWritten_, deadline, stopOnNote);
  }
  if (error == 0) {
    large_.clear();
    largeWritten_ = 0;
  }
  if (error != 0 && error != EINTR && error != ETIMEDOUT) status_ = error;
  return error;
}

// A statement larger than the whole buffer goes to the system by itself.
void Output::WriteAround(std::string_view first, std::string_view second) {
  Flush();
  if (status_ != 0) return;
  large_.assign(first);
  large_ += second;
  WriteLarge();
}

void Output::WriteLarge() {
  largeWritten_ = 0;
  int error = WriteOut(large_, largeWritten_, kNoDeadline, true);
  if (error == EINTR) RaiseIfInterrupted();  // the rest stays for Drain
  status_ = error;
  large_.clear();
  largeWritten_ = 0;
}

void Output::Write(std::string_view statement) {
  if (status_ != 0) return;
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (inMemory_) {
    GrowTo(statement.size());
  } else if (statement.size() > kCapacity - used) {
    if (statement.size() > kCapacity) return WriteAround(statement, {});
    Flush();
    used = 0;
  }
  std::memcpy(buffer_.get() + used, statement.data(), statement.size());
  std::atomic_signal_fence(std::memory_order_release);
  used_.store(used + statement.size(), std::memory_order_relaxed);
  if (lineBuffered_ && !statement.empty() && statement.back() == '\n') Flush();
}

void Output::WriteLine(std::string_view text) {
  if (status_ != 0) return;
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (inMemory_) {
    GrowTo(text.size() + 2);
  } else if (text.size() + 2 > kCapacity - used) {
    if (text.size() + 2 > kCapacity) return WriteAround(text, "\r\n");
    Flush();
    used = 0;
  }
  char* at = buffer_.get() + used;
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\r';
  at[text.size() + 1] = '\n';
  std::atomic_signal_fence(std::memory_order_release);
  used_.store(used + text.size() + 2, std::memory_order_relaxed);
  if (lineBuffered_) Flush();
}

char* Output::MakeRoom(std::size_t size) {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (status_ != 0) return buffer_.get();  // written over, and never published
  if (inMemory_) {
    GrowTo(size);
  } else if (size > kCapacity - used) {
    Flush();
    used = used_.load(std::memory_order_relaxed);  // a write that failed leaves nothing to keep
  }
  return buffer_.get() + used;
}

void Output::CommitElsewhere(std::size_t size) {
  if (status_ != 0) return;
  std::size_t used = used_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_release);
  used_.store(used + size, std::memory_order_relaxed);
  if (lineBuffered_ && size > 0 && buffer_[used + size - 1] == '\n') Flush();
}

void Output::WriteInPlace(std::string_view text) {
  if (status_ != 0) return;
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (inMemory_ || text.size() <= kCapacity - used) return Write(text);
  std::size_t done = 0;
  int error = 0;
  if (chunked_) {
    std::size_t written = written_.load(std::memory_order_relaxed);
    error = WriteOut({buffer_.get(), used}, written, kNoDeadline, true);
    written_.store(written, std::memory_order_relaxed);
    if (error == 0) {
      written_.store(0, std::memory_order_relaxed);
      used_.store(0, std::memory_order_relaxed);
      error = WriteOut(text, done, kNoDeadline, true);
    }
  } else {
    error = WriteBufferAnd(text, done);
  }
  if (error == EINTR) {
    // The text's owner may be gone by the time Drain writes it. Without memory for the rest,
    // the interrupt still ends the run, from the byte reached.
    try {
      large_.assign(text.substr(done));
    } catch (const std::bad_alloc&) {
      large_.clear();
    }
    largeWritten_ = 0;
    RaiseIfInterrupted();
  }
  status_ = error;
}

// A regular file or a device: the buffer and text in writes of at most kLargestWrite, each
// after a look at the note; the buffer is empty after it, but for an interrupt's rest.
int Output::WriteBufferAnd(std::string_view text, std::size_t& done) {
  for (;;) {
    std::size_t used = used_.load(std::memory_order_relaxed), written = written_.load(std::memory_order_relaxed);
    if (written == used && done == text.size()) break;
    if (NotedSignal() != 0) return EINTR;
    iovec parts[2];
    int count = 0;
    if (written < used) parts[count++] = {buffer_.get() + written, used - written};
    std::size_t left = std::min(text.size() - done, kLargestWrite);
    if (left > 0) parts[count++] = {const_cast<char*>(text.data() + done), left};
    ssize_t n = ::writev(fd_, parts, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      // A non-blocking descriptor: wait until the reader makes room.
      if (int waited = WaitForDescriptor(fd_, POLLOUT, kNoDeadline, true); waited != 0) return waited;
      continue;
    }
    auto taken = static_cast<std::size_t>(n);
    std::size_t fromBuffer = std::min(taken, used - written);
    written_.store(written + fromBuffer, std::memory_order_relaxed);
    done += taken - fromBuffer;
  }
  written_.store(0, std::memory_order_relaxed);
  used_.store(0, std::memory_order_relaxed);
  return 0;
}

// The errors by which a way of copying says that it has no way between these two files.
static bool NoWayHere(int error) {
  return error == EINVAL || error == EXDEV || error == EBADF || error == ENOSYS || error == EOPNOTSUPP;
}

int Output::CopyFrom(int fd, std::uint64_t offset, std::uint64_t size, FileWindow* window) {
  static_assert(sizeof(off_t) == 8, "offsets beyond 2 GiB");
  // A regular file or a device takes large pieces, between which a noted interrupt is seen.
  constexpr std::uint64_t kLargePiece = std::uint64_t{16} << 20;
  if (inMemory_) {  // read into the room, which grows
    GrowTo(static_cast<std::size_t>(size));
    std::size_t at = used_.load(std::memory_order_relaxed);
    while (size > 0) {
      ssize_t n = ::pread(fd, buffer_.get() + at, static_cast<std::size_t>(size), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : EIO;
      at += static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::uint64_t>(n);
    }
    used_.store(at, std::memory_order_relaxed);
    return 0;
  }
  Flush();
  if (status_ != 0) return 0;
  // From the way that the last copy reached on: the temporary files of a document lie in one
  // directory, so a way that has no way here for one has none for the next either.
  using Way = CopyWay;
  Way way = copyWay_;
  off_t at = static_cast<off_t>(offset);
  const off_t end = static_cast<off_t>(offset + size);
  int error = 0, readError = 0;
  while (at < end && error == 0) {
    if (NotedSignal() != 0) {
      error = EINTR;
      break;
    }
    auto left = static_cast<std::uint64_t>(end - at);
    if (way == Way::ReadWrite) {
      // The buffer is empty after the flush: it takes each piece on its way.
      ssize_t n = ::pread(fd, buffer_.get(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kCapacity)), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readError = n < 0 ? errno : EIO;
        break;
      }
      std::size_t done = 0;
      error = WriteOut({buffer_.get(), static_cast<std::size_t>(n)}, done, kNoDeadline, true);
      at += static_cast<off_t>(done);
      continue;
    }
    if (way == Way::Mapped) {
      // A device that does not read what it is given (/dev/null) takes it without a page of
      // it touched, where sendfile hands it over page by page. A pipe's reader is given the
      // pages themselves by sendfile, and a regular file takes copy_file_range, or sendfile
      // rather than pages mapped into the process: neither comes here.
      int mapError = 0;
      std::string_view mapped =
          window && device_ ? window->Over(fd, static_cast<std::uint64_t>(at), left, mapError) : std::string_view();
      ssize_t n = mapped.empty() ? 0 : ::write(fd_, mapped.data(), std::min(mapped.size(), kLargestWrite));
      if (n > 0) {
        at += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // No mapping, nothing written, or a page that could not be read: sendfile goes on, and
      // says why where it cannot.
      if (n == 0 || errno == EFAULT || NoWayHere(errno)) {
        copyWay_ = way = Way::Sendfile;
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        error = errno;
        break;
      }
      error = WaitForDescriptor(fd_, POLLOUT, kNoDeadline, true);
      continue;
    }
    if (chunked_) {
      if (int waited = WaitForDescriptor(fd_, POLLOUT, kNoDeadline, true); waited != 0) {
        error = waited;
        break;
      }
    }
    auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunked_ ? PIPE_BUF : kLargePiece));
    ssize_t n =
        way == Way::CopyRange ? ::copy_file_range(fd, &at, fd_, nullptr, piece, 0) : ::sendfile(fd_, fd, &at, piece);
    if (n > 0) continue;  // at has moved on
    if (n == 0 || NoWayHere(errno)) {
      copyWay_ = way = way == Way::CopyRange ? Way::Mapped : Way::ReadWrite;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      break;
    }
    // A non-blocking descriptor: wait until the reader makes room.
    error = WaitForDescriptor(fd_, POLLOUT, kNoDeadline, true);
  }
  if (error == EINTR) RaiseIfInterrupted();  // a partial document, as after any interrupted write
  status_ = error;
  return readError;
}

void Output::FlushFromSignalHandler() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  std::size_t written = written_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_acquire);
  if (status_ == 0 && used > written) (void)WriteAll(fd_, buffer_.get() + written, used - written);
}

}  // namespace zevranto
