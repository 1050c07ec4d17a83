#include "io/output.h"

#include <cstring>

#include "base/failure.h"
#include "io/platform.h"

namespace zevranto {

static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handler reads the buffered length");

Output::Output(int fd, bool lineBuffered, std::string name)
    : fd_(fd), lineBuffered_(lineBuffered), name_(std::move(name)), buffer_(new char[kCapacity]) {}

void Output::Flush() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (used == 0) return;
  InterruptsHeld held;
  if (status_ == 0) status_ = WriteAll(fd_, buffer_.get(), used);
  used_.store(0, std::memory_order_relaxed);
}

void Output::FlushAndCheck() {
  Flush();
  if (status_ != 0) RaiseIoError(status_, name_);
}

// A statement larger than the whole buffer goes to the system by itself.
void Output::WriteAround(std::string_view first, std::string_view second) {
  Flush();
  std::string statement(first);
  statement += second;
  InterruptsHeld held;
  if (status_ == 0) status_ = WriteAll(fd_, statement.data(), statement.size());
}

void Output::Write(std::string_view statement) {
  if (status_ != 0) return;
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (statement.size() > kCapacity - used) {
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
  if (text.size() + 2 > kCapacity - used) {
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

void Output::FlushFromSignalHandler() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_acquire);
  if (status_ == 0 && used > 0) (void)WriteAll(fd_, buffer_.get(), used);
}

}  // namespace zevranto
