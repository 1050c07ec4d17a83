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
  // nothing printed waits behind a read that may block, and a failed write is noticed.
  explicit LineReader(Output* flushBeforeRead = nullptr, std::size_t blockSize = kDefaultBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens an existing file read-only, closing the open one first. Returns 0, or the errno
  // of the failed open, which leaves the reader closed.
  int Open(std::string fileName);

  // The next line, without its line end and without CRs; false at the end of the text. The
  // view stays valid until the next call. A failed read raises EInOutError naming the file
  // and the line being read.
  bool Next(std::string_view& line) {
    if (plain_ && position_ < filled_) {
      const char* begin = block_.data() + position_;
      if (const void* lf = std::memchr(begin, '\n', filled_ - position_)) {
        auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        position_ += length + 1;
        ++lineNumber_;
        line = std::string_view(begin, length > 0 && begin[length - 1] == '\r' ? length - 1 : length);
        return true;
      }
    }
    return NextCarefully(line);
  }

  // When the block at the read position is plain, hands over all of its whole lines at
  // once (each ended by an LF, a CR before it left in) and moves past them; the caller
  // counts them with SkipLines. False where the careful path must take the next line.
  bool TakeWholeLines(std::string_view& lines) {
    if (!plain_ || position_ >= filled_) return false;
    const char* begin = block_.data() + position_;
    const void* lastLf = ::memrchr(begin, '\n', filled_ - position_);
    if (!lastLf) return false;
    auto length = static_cast<std::size_t>(static_cast<const char*>(lastLf) - begin) + 1;
    position_ += length;
    lines = std::string_view(begin, length);
    return true;
  }
  void SkipLines(std::int64_t count) { lineNumber_ += count; }

  // Closes the file; a failed close raises EInOutError.
  void Close();

  const std::string& FileName() const { return fileName_; }
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last returned
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool NextCarefully(std::string_view& line);
  bool AtEnd();
  bool Refill();
  std::string_view ReadLineBytes();

  Output* flushBeforeRead_;
  std::string fileName_;
  int fd_ = -1;
  std::vector<char> block_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool exhausted_ = false;
  bool stoppedAtCtrlZ_ = false;
  bool plain_ = false;  // the block holds no Ctrl-Z, and each CR in it precedes an LF
  std::string gathered_;  // a line that does not lie whole in the block, or had a CR inside
  std::int64_t lineNumber_ = 0;
};

}  // namespace zevranto
