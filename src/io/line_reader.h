// Line-by-line reading of a text file: LF ends a line, every CR is dropped, Ctrl-Z ends
// the text, a line of any length comes back whole, every other byte is kept.
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/output.h"

namespace zevranto {

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = 64 * 1024;

  // Before each read of a block the output (if any) is handed to the system, so that
  // nothing printed waits behind a read that may block, and a failed write is noticed; a
  // noted interrupt is raised there too, so that a line without end gives way to it.
  explicit LineReader(Output* flushBeforeRead = nullptr, std::size_t blockSize = kDefaultBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens an existing file read-only, closing the open one first. Returns 0, or the errno
  // of the failed open, which leaves the reader closed.
  int Open(std::string fileName);
  // Reads from a descriptor opened by OpenReadOnly, which it closes when done.
  void Adopt(int fd, std::string fileName);

  // The next line, without its line end and without CRs; false at the end of the text. The
  // view stays valid until the next call. A failed read raises EInOutError naming the file
  // and the line being read.
  bool Next(std::string_view& line);

  // The whole lines from the read position to the block's last LF, as they stand (CRs and
  // Ctrl-Z in them are the caller's to look for), without moving; false where none is left
  // in the block or the text has ended at a Ctrl-Z. The view stays valid until the next read.
  bool PeekWholeLines(std::string_view& lines) const {
    if (stoppedAtCtrlZ_ || position_ >= filled_) return false;
    const char* begin = block_.data() + position_;
    const void* lastLf = ::memrchr(begin, '\n', filled_ - position_);
    if (!lastLf) return false;
    lines = std::string_view(begin, static_cast<std::size_t>(static_cast<const char*>(lastLf) - begin) + 1);
    return true;
  }
  // Moves past the lines that PeekWholeLines gave, which hold count LFs.
  void SkipWholeLines(std::string_view lines, std::int64_t count) {
    position_ += lines.size();
    lineNumber_ += count;
  }

  // Goes on reading at byte offset of the file, as if lineNumber lines had been read
  // before it; offset must begin a line. A failed seek raises EInOutError.
  void SeekTo(std::uint64_t offset, std::int64_t lineNumber);
  // Hands the output (if any) to the system, as before a read.
  void FlushOutput() {
    if (flushBeforeRead_) flushBeforeRead_->FlushAndCheck();
  }
  int Fd() const { return fd_; }

  // Closes the file; a failed close raises EInOutError.
  void Close();

  const std::string& FileName() const { return fileName_; }
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last returned
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool AtEnd();
  bool Refill();
  std::string_view ReadLineBytes();

  Output* flushBeforeRead_;
  std::string fileName_;
  int fd_ = -1;
  bool readMayWait_ = false;
  std::vector<char> block_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool exhausted_ = false;
  bool stoppedAtCtrlZ_ = false;
  std::string gathered_;  // a line that does not lie whole in the block, or has a CR inside
  std::int64_t lineNumber_ = 0;
};

}  // namespace zevranto
