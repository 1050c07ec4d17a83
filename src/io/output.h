// Standard output: one buffer of whole write statements, handed to the system when it is
// full, when Flush is called (before every read of an input block, before a failure report,
// at the end) and, on a terminal, at every line end.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zevranto {

class Output {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  // name: how a failure report names it, as "standard output".
  Output(int fd, bool lineBuffered, std::string name = "standard output");
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // One whole write statement: a failure report or an interrupt never finds it cut.
  void Write(std::string_view statement);
  // The text and CR LF, as one statement.
  void WriteLine(std::string_view text);

  // Hands the buffered statements to the system. A failed write is kept as Status, and all
  // later output is skipped.
  void Flush();
  // Flush, then EInOutError, with the output's name as its file, when a write has failed.
  void FlushAndCheck();

  int Fd() const { return fd_; }
  int Status() const { return status_; }  // errno of a failed write, or 0
  std::size_t Buffered() const { return used_.load(std::memory_order_relaxed); }

  // For the signal handler: writes what is buffered, async-signal-safe. Every Flush holds
  // the interrupts back, so no byte goes out twice.
  void FlushFromSignalHandler();

 private:
  void WriteAround(std::string_view first, std::string_view second);

  int fd_;
  bool lineBuffered_;
  std::string name_;
  int status_ = 0;
  std::atomic<std::size_t> used_{0};  // published only after a statement is whole
  std::unique_ptr<char[]> buffer_;
};

}  // namespace zevranto
