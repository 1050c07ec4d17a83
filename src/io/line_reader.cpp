#include "io/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/byte_scan.h"
#include "base/failure.h"
#include "io/platform.h"
#include "io/signals.h"

namespace zevranto {

LineReader::LineReader(Output* flushBeforeRead, std::size_t blockSize)
    : flushBeforeRead_(flushBeforeRead), block_(blockSize) {}

LineReader::~LineReader() {
  if (fd_ >= 0) CloseFile(fd_);
}

int LineReader::Open(std::string fileName) {
  if (fd_ >= 0) Close();
  int fd = OpenReadOnly(fileName);
  if (fd < 0) {
    fileName_ = std::move(fileName);
    return -fd;
  }
  Adopt(fd, std::move(fileName));
  return 0;
}

void LineReader::Adopt(int fd, std::string fileName) {
  if (fd_ >= 0) Close();
  fileName_ = std::move(fileName);
  position_ = filled_ = 0;
  exhausted_ = stoppedAtCtrlZ_ = false;
  lineNumber_ = 0;
  fd_ = fd;
  // A FIFO or a terminal is read without blocking, and waited for in ppoll, where an
  // interrupt ends the wait; a FIFO without a writer then reads as empty.
  readMayWait_ = ReadMayWait(fd);
  if (readMayWait_) SetNonBlocking(fd);
}

void LineReader::SeekTo(std::uint64_t offset, std::int64_t lineNumber) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) RaiseIoError(errno, fileName_, lineNumber + 1);
  position_ = filled_ = 0;
  exhausted_ = stoppedAtCtrlZ_ = false;
  lineNumber_ = lineNumber;
}

void LineReader::Close() {
  if (fd_ < 0) return;
  int error = CloseFile(fd_);
  fd_ = -1;
  if (error != 0) RaiseIoError(error, fileName_);
}

// Reads the next block over the whole buffer; false at the end of the file.
bool LineReader::Refill() {
  if (exhausted_ || fd_ < 0) return false;
  if (flushBeforeRead_) flushBeforeRead_->FlushAndCheck();
  RaiseIfInterrupted();  // once a block, so that gathering a line without end ends too
  std::ptrdiff_t n = 0;
  for (;;) {
    n = ReadSome(fd_, block_.data(), block_.size());
    if (n == -EINTR) {
      RaiseIfInterrupted();
    } else if (n == -EAGAIN || n == -EWOULDBLOCK) {
      if (WaitForDescriptor(fd_, POLLIN, kNoDeadline, true) == EINTR) RaiseIfInterrupted();
    } else {
      break;
    }
  }
  if (n < 0) {
    exhausted_ = true;
    // A line cut short by the failed read is not counted: the failure names it.
    RaiseIoError(static_cast<int>(-n), fileName_, lineNumber_ + 1);
  }
  if (n == 0) {
    exhausted_ = true;
    return false;
  }
  position_ = 0;
  filled_ = static_cast<std::size_t>(n);
  return true;
}

// True when no byte remains or the next byte is Ctrl-Z.
bool LineReader::AtEnd() {
  if (stoppedAtCtrlZ_) return true;
  if (position_ == filled_ && !Refill()) return true;
  if (block_[position_] != kCtrlZ) return false;
  stoppedAtCtrlZ_ = true;
  return true;
}

static void AppendWithoutCr(std::string& line, const char* data, std::size_t size) {
  while (size > 0) {
    const char* cr = static_cast<const char*>(std::memchr(data, '\r', size));
    std::size_t piece = cr ? static_cast<std::size_t>(cr - data) : size;
    line.append(data, piece);
    if (!cr) return;
    data += piece + 1;
    size -= piece + 1;
  }
}

std::string_view LineReader::ReadLineBytes() {
  bool spansRefill = false;
  for (;;) {
    const char* begin = block_.data() + position_;
    std::size_t available = filled_ - position_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
    std::size_t length = lf ? static_cast<std::size_t>(lf - begin) : available;
    std::size_t consumed = lf ? length + 1 : length;
    bool complete = lf != nullptr;
    if (const void* ctrlZ = std::memchr(begin, kCtrlZ, length)) {
      // The Ctrl-Z stays unread, so the text ends there for good.
      length = consumed = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - begin);
      stoppedAtCtrlZ_ = complete = true;
    }
    position_ += consumed;

    if (complete && !spansRefill) {
      std::string_view line(begin, length);
      const void* cr = std::memchr(begin, '\r', length);
      if (!cr) return line;
      if (cr == begin + length - 1) return line.substr(0, length - 1);
      gathered_.clear();
      AppendWithoutCr(gathered_, begin, length);
      return gathered_;
    }
    if (!spansRefill) gathered_.clear();
    spansRefill = true;
    AppendWithoutCr(gathered_, begin, length);
    if (complete || !Refill()) return gathered_;
  }
}

bool LineReader::Next(std::string_view& line) {
  if (AtEnd()) return false;
  line = ReadLineBytes();
  ++lineNumber_;
  return true;
}

}  // namespace zevranto
