// Standard output: one buffer of whole write statements, handed to the system when it is
// full, when Flush is called (before every read of an input block, before a failure report,
// at the end) and, on a terminal, at every line end. A pipe, socket or terminal takes at
// most PIPE_BUF bytes a write, after a wait for room in which a noted interrupt ends the
// wait; what was not written yet is kept, to be written from the exact byte reached.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zevranto {

class FileWindow;

class Output {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  // name: how a failure report names it, as "standard output". Without withBuffer only
  // Append and Drain may be used: a line on standard error needs no buffer.
  Output(int fd, bool lineBuffered, std::string name = "standard output", bool withBuffer = true);
  // Into memory instead of a file, for rows put together ahead of their turn: every
  // statement stays in Text(), in room that grows as it must, with room for about room
  // bytes made at once.
  struct InMemory {
    std::size_t Room = 0;
  };
  explicit Output(InMemory memory);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // One whole write statement: a failure report or an interrupt never finds it cut.
  void Write(std::string_view statement);
  // The text and CR LF, as one statement.
  void WriteLine(std::string_view text);
  // A statement written in place: Room gives where room bytes (at most kCapacity) may be
  // written, and Commit, with nothing written between the two, makes the first size of
  // them (at most room) a whole statement.
  char* Room(std::size_t room) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    if (status_ == 0 && room <= capacity_ - used) return buffer_.get() + used;
    return MakeRoom(room);
  }
  void Commit(std::size_t size) {
    if (status_ != 0 || lineBuffered_) return CommitElsewhere(size);
    std::size_t used = used_.load(std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_release);
    used_.store(used + size, std::memory_order_relaxed);
  }

  // Hands the buffered statements to the system. A failed write is kept as Status, and all
  // later output is skipped. A noted interrupt raises (RaiseIfInterrupted), keeping what
  // is not written yet for Drain.
  void Flush();
  // Flush, then EInOutError, with the output's name as its file, when a write has failed.
  void FlushAndCheck();

  // Puts text after everything else, for Drain to write; no write is made.
  void Append(std::string_view text) { large_ += text; }

  // Text of many statements (rows put together ahead, a machine format's document) after
  // what is buffered: what does not fit the buffer goes to the system from where it stands,
  // with the buffer in one writev where a write does not wait, else in PIPE_BUF steps after
  // a wait for room. What an interrupt leaves unwritten of it is kept for Drain.
  void WriteInPlace(std::string_view text);
  // The same for the bytes [offset, offset + size) of the file fd, in the system's own
  // copy (copy_file_range; else, with a window onto fd and to a device that is not a
  // terminal, write(2) from the window's mapping; else sendfile) where it can make one, else read
  // and written. Returns 0, or the errno of a failed read of fd; a failed write is kept as
  // Status.
  int CopyFrom(int fd, std::uint64_t offset, std::uint64_t size, FileWindow* window = nullptr);

  // Writes what is left from the byte reached, waiting for room until the
  // deadline (kNoDeadline: as long as it takes); with stopOnNote a noted interrupt ends
  // the wait. Returns 0, ETIMEDOUT, EINTR or the errno of a failed write (kept as Status).
  int Drain(std::int64_t deadline, bool stopOnNote);

  // In memory: all that was written; emptied, keeping its room; the room it has.
  std::string_view Text() const { return {buffer_.get(), used_.load(std::memory_order_relaxed)}; }
  void ClearText() { used_.store(0, std::memory_order_relaxed); }
  std::size_t TextRoom() const { return capacity_; }

  int Fd() const { return fd_; }
  int Status() const { return status_; }  // errno of a failed write, or 0
  std::size_t Buffered() const { return used_.load(std::memory_order_relaxed); }

  // For the fault handler: writes what is buffered and not yet written, async-signal-safe.
  void FlushFromSignalHandler();

 private:
  char* MakeRoom(std::size_t room);  // in memory that grows, after a flush, or nowhere after a failed write
  void GrowTo(std::size_t room);  // in memory: room for room bytes more
  void CommitElsewhere(std::size_t size);
  void WriteAround(std::string_view first, std::string_view second);
  void WriteLarge();
  int WriteBufferAnd(std::string_view text, std::size_t& done);
  int WriteOut(std::string_view bytes, std::size_t& done, std::int64_t deadline, bool stopOnNote);

  int fd_;
  bool inMemory_ = false;  // the statements stay in the buffer, which grows, instead of going to fd_
  bool lineBuffered_;
  bool chunked_;  // a pipe, socket or terminal, where a write may wait
  bool device_;  // another device, which CopyFrom may hand mapped bytes
  std::string name_;
  int status_ = 0;
  std::atomic<std::size_t> used_{0};  // published only after a statement is whole
  std::atomic<std::size_t> written_{0};  // of used_, handed to the system
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = kCapacity;  // of buffer_
  enum class CopyWay : unsigned char { CopyRange, Mapped, Sendfile, ReadWrite };
  CopyWay copyWay_ = CopyWay::CopyRange;  // where CopyFrom begins: the last way that had a way here
  std::string large_;  // a statement larger than the buffer, while it is written
  std::size_t largeWritten_ = 0;
};

}  // namespace zevranto
