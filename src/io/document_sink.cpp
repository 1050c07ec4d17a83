#include "io/document_sink.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/failure.h"
#include "io/platform.h"
#include "io/signals.h"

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

std::shared_ptr<KeptFile> KeptFile::Open(const std::string& directory) {
  int fd = OpenUnlinkedFile(directory);
  return std::make_shared<KeptFile>(fd < 0 ? -1 : fd);
}

KeptFile::~KeptFile() {
  window_.Close();
  if (fd_ >= 0) ::close(fd_);
}

int KeptFile::WriteAt(const char* bytes, std::size_t size, std::uint64_t offset) {
  // SIGXFSZ is ignored: a file-size limit is a write that fails with EFBIG. A block a write:
  // for a larger one the page cache may ask for a folio of its size, and make free memory
  // contiguous first (a first write of 2 MiB took up to 0.8 s here, one of 256 KiB never).
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(fd_, bytes + done, std::min(size - done, kBlock), static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int KeptFile::Append(std::string_view bytes) {
  if (error_ != 0) return error_;
  if (!staged_) staged_.reset(new (std::nothrow) char[kBlock]);
  if (!staged_) {  // no room to wait in: the bytes go as they are
    if (int error = WriteAt(bytes.data(), bytes.size(), end_); error != 0) return error;
    end_ = written_ = end_ + bytes.size();
    return 0;
  }
  while (!bytes.empty()) {
    std::uint64_t boundary = (written_ / kBlock + 1) * kBlock;  // of the block that written_ is in
    if (end_ == written_ && bytes.size() >= boundary - end_) {
      // The whole blocks from here on straight from the bytes, the rest to wait.
      auto whole = static_cast<std::size_t>((end_ + bytes.size()) / kBlock * kBlock - end_);
      if (int error = WriteAt(bytes.data(), whole, end_); error != 0) return error;
      end_ = written_ = end_ + whole;
      bytes.remove_prefix(whole);
      continue;
    }
    auto take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), boundary - end_));
    std::memcpy(staged_.get() + (end_ - written_), bytes.data(), take);
    end_ += take;
    bytes.remove_prefix(take);
    if (end_ == boundary) {
      if ((error_ = WriteAt(staged_.get(), static_cast<std::size_t>(end_ - written_), written_)) != 0) return error_;
      written_ = end_;
    }
  }
  return 0;
}

int KeptFile::Settle() {
  if (error_ == 0 && end_ != written_) {
    if ((error_ = WriteAt(staged_.get(), static_cast<std::size_t>(end_ - written_), written_)) != 0) return error_;
    written_ = end_;
  }
  staged_.reset();  // made again by the next append, if any comes
  return error_;
}

int KeptFile::Cut(std::uint64_t size) {
  if (size < written_) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno;
    written_ = size;  // the next bytes wait from here, up to the block boundary after it
  }
  end_ = size;
  return 0;
}

DocumentSink::DocumentSink(const TemporaryPlace& place) : place_(&place) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) sizeLimit_ = limit.rlim_cur;
}

DocumentSink::~DocumentSink() = default;

bool DocumentSink::HasFile() {
  if (!own_ && !fileRefused_) {
    std::shared_ptr<KeptFile> file = KeptFile::Open(place_->Directory);
    if (file->Fd() >= 0) own_ = std::move(file);
    fileRefused_ = !own_;
    hasFile_.store(own_ != nullptr, std::memory_order_relaxed);
  }
  return own_ != nullptr;
}

void DocumentSink::RaiseFileError(int error) const {
  RaiseFailure(FailureClass::EInOutError,
               "cannot keep the report in '" + place_->QuotedName + "': " + IoErrorMessage(error), error);
}

void DocumentSink::AddPart(const std::shared_ptr<KeptFile>& file, std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return;
  if (!parts_.empty()) {
    Part& last = parts_.back();
    if (last.File == file && last.Offset + last.Size == offset) {
      last.Size += size;
      inFile_ += size;
      return;
    }
  }
  parts_.push_back({file, offset, size, inFile_});
  inFile_ += size;
}

// Once in files, the document meets the file-size limit with all its bytes, memory's too:
// where they lie depends on the pieces and their timing, and the outcome must not.
void DocumentSink::MeetLimit(std::uint64_t more) const {
  if (more > sizeLimit_ - std::min(Size(), sizeLimit_)) RaiseFileError(EFBIG);
}

void DocumentSink::WriteToFile(std::string_view bytes) {
  std::uint64_t offset = own_->End();
  if (int error = own_->Append(bytes); error != 0) RaiseFileError(error);
  AddPart(own_, offset, bytes.size());
}

void DocumentSink::Append(std::string_view text) {
  if (!place_) {
    memory_.append(text);
    return;
  }
  bool intoFile = memory_.size() + text.size() > place_->Bound && HasFile();
  if (own_) MeetLimit(text.size());
  if (intoFile) {
    WriteToFile(memory_);
    memory_.clear();  // its room serves the bytes to come
    if (text.size() > place_->Bound) return WriteToFile(text);
  }
  // The whole room at once: growing by doubling would copy, and hold the old room and the
  // new one at the same time. Pages that are never written take no memory.
  if (memory_.capacity() < place_->Bound && !fileRefused_) memory_.reserve(place_->Bound);
  memory_.append(text);
}

void DocumentSink::Append(const DocumentSink& piece) {
  if (!piece.parts_.empty()) {
    if (!place_ || !HasFile()) {  // read back into memory: never so where the pieces follow this sink
      std::string bytes(static_cast<std::size_t>(piece.inFile_), '\0');
      piece.Read(0, bytes.data(), bytes.size());
      Append(bytes);
    } else {
      MeetLimit(piece.inFile_);
      // What memory holds goes first, so that the parts follow it in order.
      WriteToFile(memory_);
      memory_.clear();
      for (const Part& part : piece.parts_) AddPart(part.File, part.Offset, part.Size);
    }
  }
  Append(piece.memory_);
}

bool DocumentSink::MoveInto(std::shared_ptr<KeptFile>& file, const DocumentSink& document) {
  if (memory_.empty() || !document.InFile()) return false;
  if (!file) file = KeptFile::Open(document.place_->Directory);
  std::uint64_t offset = file->End();
  if (file->Fd() < 0 || file->Append(memory_) != 0) return false;
  parts_.push_back({file, offset, memory_.size(), inFile_});  // a piece's sink has no limit of its own
  inFile_ += memory_.size();
  memory_.clear();
  return true;
}

std::size_t DocumentSink::PartAt(std::uint64_t offset) const {
  auto after = std::upper_bound(parts_.begin(), parts_.end(), offset,
                                [](std::uint64_t at, const Part& part) { return at < part.Start; });
  return static_cast<std::size_t>(after - parts_.begin()) - 1;
}

void DocumentSink::Truncate(std::uint64_t size) {
  if (size >= inFile_) {
    memory_.ShortenTo(static_cast<std::size_t>(size - inFile_));
    return;
  }
  memory_.clear();
  if (size == 0) {
    parts_.clear();
  } else {
    std::size_t at = PartAt(size - 1);
    parts_.resize(at + 1);
    parts_.back().Size = size - parts_.back().Start;
  }
  inFile_ = size;
  // The sink's own file ends where its last part still in the document ends.
  if (own_) {
    std::uint64_t ownEnd = 0;
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
      if (part->File != own_) continue;
      ownEnd = part->Offset + part->Size;
      break;
    }
    if (int error = own_->Cut(ownEnd); error != 0) RaiseFileError(error);
  }
}

void DocumentSink::Release(std::initializer_list<DocumentSink*> sinks) {
  std::vector<std::shared_ptr<KeptFile>> files;
  try {
    for (DocumentSink* sink : sinks) {
      for (Part& part : sink->parts_)
        if (std::find(files.begin(), files.end(), part.File) == files.end()) files.push_back(std::move(part.File));
      if (sink->own_ && std::find(files.begin(), files.end(), sink->own_) == files.end())
        files.push_back(std::move(sink->own_));
    }
  } catch (const std::bad_alloc&) {
    // The files not gathered close where their sinks go.
  }
  for (DocumentSink* sink : sinks) {
    sink->parts_.clear();
    sink->own_.reset();
    sink->inFile_ = 0;
    sink->memory_.Release();
  }
  // The files held elsewhere as well go when the last holder lets go.
  std::erase_if(files, [](const std::shared_ptr<KeptFile>& file) { return file.use_count() > 1; });
  // The pages are given back under a lock or two: beyond eight threads there is no gain.
  constexpr unsigned kClosers = 8;
  if (files.size() < 2) return;
  std::atomic<std::size_t> next = 0;
  auto close = [&](unsigned) {
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) files[i].reset();
  };
  Thread closers[kClosers - 1];
  unsigned started = StartWithoutInterrupts(
      closers, static_cast<unsigned>(std::min<std::size_t>(kClosers, files.size()) - 1), kSmallThreadStack, close);
  close(started);
  for (unsigned i = 0; i < started; ++i) closers[i].Join();
}

void DocumentSink::Settle() {
  if (own_ && !memory_.empty()) {
    WriteToFile(memory_);
    memory_.Release();
  }
  SettleFiles();
}

void DocumentSink::SettleFiles() const {
  for (const Part& part : parts_)
    if (int error = part.File->Settle(); error != 0) RaiseFileError(error);
}

void DocumentSink::Read(std::uint64_t offset, char* data, std::size_t size) const {
  for (std::size_t at = offset < inFile_ ? PartAt(offset) : parts_.size(); size > 0 && at < parts_.size(); ++at) {
    const Part& part = parts_[at];
    if (int error = part.File->Settle(); error != 0) RaiseFileError(error);
    std::uint64_t from = part.Offset + (offset - part.Start);
    auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, part.Start + part.Size - offset));
    for (std::size_t done = 0; done < piece;) {
      ssize_t n = ::pread(part.File->Fd(), data + done, piece - done, static_cast<off_t>(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) RaiseFileError(n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    data += piece;
    size -= piece;
    offset += piece;
  }
  if (size == 0) return;
  if (offset - inFile_ + size > memory_.size()) RaiseFileError(EIO);  // beyond the end: never asked for
  std::memcpy(data, memory_.data() + (offset - inFile_), size);
}

void DocumentSink::WriteTo(Output& out, std::uint64_t from) const {
  SettleFiles();
  for (std::size_t at = from < inFile_ ? PartAt(from) : parts_.size(); at < parts_.size(); ++at) {
    const Part& part = parts_[at];
    std::uint64_t skip = from > part.Start ? from - part.Start : 0;
    if (int error = out.CopyFrom(part.File->Fd(), part.Offset + skip, part.Size - skip, &part.File->Window());
        error != 0)
      RaiseFileError(error);
  }
  std::string_view memory = memory_;
  out.WriteInPlace(memory.substr(std::min<std::uint64_t>(memory.size(), from > inFile_ ? from - inFile_ : 0)));
}

}  // namespace zevranto
