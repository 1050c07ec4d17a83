#include "io/document_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/failure.h"
#include "io/platform.h"

namespace zevranto {

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory && *directory ? std::string(directory) : std::string("/tmp");
}

int OpenUnlinkedFile(const std::string& directory, bool tmpfile) {
  if (directory.find('\0') != std::string::npos) return -ENOENT;
  if (tmpfile) {
    // O_EXCL: not even linkat can give it a name later.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  std::string name = directory + "/zevranto-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  if (::unlink(name.c_str()) != 0) {
    int error = errno;
    ::close(fd);
    return -error;
  }
  return fd;
}

DocumentSink::~DocumentSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool DocumentSink::HasFile() {
  if (fd_ < 0 && !fileRefused_) {
    fd_ = OpenUnlinkedFile(place_->Directory);
    fileRefused_ = fd_ < 0;
  }
  return fd_ >= 0;
}

void DocumentSink::RaiseFileError(int error) const {
  RaiseFailure(FailureClass::EInOutError,
               "cannot keep the report in '" + place_->QuotedName + "': " + IoErrorMessage(error), error);
}

void DocumentSink::WriteToFile(std::string_view bytes) {
  // SIGXFSZ is ignored: a file-size limit is a write that fails with EFBIG.
  if (int error = WriteAll(fd_, bytes.data(), bytes.size()); error != 0) RaiseFileError(error);
  inFile_ += bytes.size();
}

void DocumentSink::Append(std::string_view text) {
  if (!place_) {
    memory_.append(text);
    return;
  }
  if (memory_.size() + text.size() > place_->Bound && HasFile()) {
    WriteToFile(memory_);
    memory_.clear();  // its room serves the bytes to come
    if (text.size() > place_->Bound) return WriteToFile(text);
  }
  // The whole room at once: growing by doubling would copy, and hold the old room and the
  // new one at the same time. Pages that are never written take no memory.
  if (memory_.capacity() < place_->Bound && !fileRefused_) memory_.reserve(place_->Bound);
  memory_.append(text);
}

void DocumentSink::Truncate(std::uint64_t size) {
  if (size >= inFile_) {
    memory_.resize(static_cast<std::size_t>(size - inFile_));
    return;
  }
  memory_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
    RaiseFileError(errno);
  inFile_ = size;
}

void DocumentSink::Settle() {
  if (fd_ < 0 || memory_.empty()) return;
  WriteToFile(memory_);
  std::string().swap(memory_);
}

void DocumentSink::Read(std::uint64_t offset, char* data, std::size_t size) const {
  while (size > 0 && offset < inFile_) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, inFile_ - offset));
    ssize_t n = ::pread(fd_, data, piece, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseFileError(n < 0 ? errno : EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  if (size == 0) return;
  if (offset - inFile_ + size > memory_.size()) RaiseFileError(EIO);  // beyond the end: never asked for
  std::memcpy(data, memory_.data() + (offset - inFile_), size);
}

void DocumentSink::WriteTo(Output& out, std::uint64_t from) const {
  if (from < inFile_) {
    if (int error = out.CopyFrom(fd_, from, inFile_ - from); error != 0) RaiseFileError(error);
  }
  std::string_view memory = memory_;
  out.WriteInPlace(memory.substr(std::min<std::uint64_t>(memory.size(), from > inFile_ ? from - inFile_ : 0)));
}

}  // namespace zevranto
