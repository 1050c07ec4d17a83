// A machine format's document, kept in order until the end of the run: in memory up to a
// bound, beyond it in a temporary file that no name reaches, so that a report of any length
// needs flat memory and a run that fails still writes nothing to standard output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/growing_bytes.h"
#include "io/output.h"
#include "io/platform.h"

namespace zevranto {

// Where a document goes on once it outgrows the memory it may take.
struct TemporaryPlace {
  static constexpr std::size_t kBound = std::size_t{2} << 20;
  std::string Directory = "/tmp";
  std::string QuotedName = "/tmp";  // the directory as a line on standard error names it
  std::size_t Bound = kBound;  // the bytes of a document kept in memory before the file is made
};

// $TMPDIR when it is set and not empty, otherwise /tmp.
std::string TemporaryDirectory();

// A new file in the directory that no name reaches, open for reading and writing: made
// with O_TMPFILE, or (where that is refused, or without tmpfile) with mkostemp and unlinked
// at once. Returns the descriptor, or -errno.
int OpenUnlinkedFile(const std::string& directory, bool tmpfile = true);

// A temporary file that grows only at its end, written by one thread at a time: the one
// that a document sink makes for itself, or a thread's own for the text of its pieces. The
// sinks that refer to its bytes share it, so that it lives as long as they do.
// Its bytes go to the system in whole aligned blocks, which the page cache keeps in large
// folios: writing, copying and giving back the pages of the worst log's JSON takes about a
// fifth less than in the pieces' own sizes. The last block's bytes wait for Settle.
class KeptFile {
 public:
  // Made in the directory; a file whose Fd is below 0 where none can be made there.
  static std::shared_ptr<KeptFile> Open(const std::string& directory);
  explicit KeptFile(int fd) : fd_(fd) {}
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  int Fd() const { return fd_; }
  std::uint64_t End() const { return end_; }
  // The bytes after the end; 0, or errno with the end where it was. A failed write of bytes
  // that waited fails every later call: they are lost.
  int Append(std::string_view bytes);
  // Back to its first size bytes; 0 or errno.
  int Cut(std::uint64_t size);
  // Every byte in the file, before it is read or once no more are to come for a while, and
  // the room they waited in given back; 0 or the errno of a write that failed. Once there is
  // nothing left to write, any thread may call it.
  int Settle();
  // Where the copy at the end maps the file's bytes from, a stretch at a time.
  FileWindow& Window() { return window_; }

  static constexpr std::size_t kBlock = std::size_t{256} << 10;

 private:
  int WriteAt(const char* bytes, std::size_t size, std::uint64_t offset);
  int fd_;
  std::uint64_t end_ = 0;
  std::uint64_t written_ = 0;  // in the file; staged_ holds [written_, end_)
  std::unique_ptr<char[]> staged_;  // room up to the block boundary after written_
  int error_ = 0;
  FileWindow window_;
};

class DocumentSink {
 public:
  explicit DocumentSink(const TemporaryPlace& place);
  // In memory alone, whatever its size: the rows of one piece of the log.
  DocumentSink() = default;
  ~DocumentSink();
  DocumentSink(const DocumentSink&) = delete;
  DocumentSink& operator=(const DocumentSink&) = delete;

  // Text after all that came before. Text that would take the memory beyond the bound
  // goes on into the file, made then; where it cannot be made, everything stays in memory.
  // A file that takes no more (no room, a file-size limit) raises EInOutError "cannot keep
  // the report in 'DIRECTORY': MESSAGE"; once there is a file, so does text that would take
  // the whole document beyond the file-size limit (EFBIG), in memory or not.
  void Append(std::string_view text);

  // Text put together in room: Room gives where size bytes may be written, and Commit, with
  // nothing else done to the sink between the two, appends the first size of them (at most
  // the room's), as Append would. A sink in memory alone gives room at its end; one that may
  // go on into a file gives it beside the memory.
  char* Room(std::size_t size) {
    if (!place_) return memory_.Room(size);
    if (spare_.size() < size) spare_.resize(size);
    return spare_.data();
  }
  void Commit(std::size_t size) {
    if (place_) return Append(std::string_view(spare_.data(), size));
    memory_.Commit(size);
  }

  // A piece's text after all that came before: the bytes that it keeps in files go on as
  // references to them, those in memory as Append. Raises as Append does, and with EFBIG
  // where the document's bytes in files go beyond the file-size limit, as one file's would.
  void Append(const DocumentSink& piece);

  // For a piece's sink in its thread, while document keeps its text in a file: its text
  // moved to the end of file (made there where it is none yet), its memory kept for more.
  // False, the text still in memory, where the document has no file or file takes no more.
  bool MoveInto(std::shared_ptr<KeptFile>& file, const DocumentSink& document);

  // Whether the text has gone on into a file; any thread may ask.
  bool InFile() const { return hasFile_.load(std::memory_order_relaxed); }

  std::uint64_t Size() const { return inFile_ + memory_.size(); }
  bool Empty() const { return Size() == 0; }

  // The bytes [offset, offset + size) of what was appended, which must be there; a read of
  // the file that fails raises as Append does.
  void Read(std::uint64_t offset, char* data, std::size_t size) const;

  // Back to its first size bytes, as a merge that ran out of memory leaves it.
  void Truncate(std::uint64_t size);

  // Where there is a file, moves what memory holds into it and gives the memory back, for
  // a sink that takes no more text but will be read.
  void Settle();

  // Every byte of the files it refers to written, bytes that waited too; raises as Append
  // does where a write of those fails. Before the first byte of a document goes out, so that
  // bytes lost in a file end the run with nothing on standard output.
  void SettleFiles() const;

  // Everything appended from the byte from on, to out after what out holds (see
  // Output::CopyFrom), its files settled first.
  void WriteTo(Output& out, std::uint64_t from = 0) const;
  // Room in memory for a sink without a file.
  void Reserve(std::size_t bytes) { memory_.reserve(bytes); }
  // What memory holds: all of it in a sink without a file.
  std::string_view Memory() const { return memory_; }

  // At the end: the sinks emptied and the files that only they held closed, several at a
  // time. Closing a file gives its page cache back, some 5 ms for 40 MB, which one thread
  // would spend on one file after another.
  static void Release(std::initializer_list<DocumentSink*> sinks);

 private:
  // Bytes of a file, which stand at Start in the document.
  struct Part {
    std::shared_ptr<KeptFile> File;
    std::uint64_t Offset = 0, Size = 0, Start = 0;
  };
  bool HasFile();  // makes the file once; false where it cannot be made
  void MeetLimit(std::uint64_t more) const;  // before more bytes join a document in files
  void WriteToFile(std::string_view bytes);
  void AddPart(const std::shared_ptr<KeptFile>& file, std::uint64_t offset, std::uint64_t size);
  std::size_t PartAt(std::uint64_t offset) const;  // the part that holds the byte at offset
  [[noreturn]] void RaiseFileError(int error) const;

  const TemporaryPlace* place_ = nullptr;
  std::shared_ptr<KeptFile> own_;  // the sink's own file, once made
  bool fileRefused_ = false;
  std::atomic<bool> hasFile_ = false;
  std::uint64_t sizeLimit_ = UINT64_MAX;  // RLIMIT_FSIZE, which one file of the document would meet
  std::vector<Part> parts_;  // the first bytes, in files
  std::uint64_t inFile_ = 0;  // their size
  GrowingBytes memory_;  // the bytes after them
  std::string spare_;  // the room that Room gives beside memory_, where there is a place
};

}  // namespace zevranto
