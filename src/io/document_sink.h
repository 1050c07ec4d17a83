// A machine format's document, kept in order until the end of the run: in memory up to a
// bound, beyond it in a temporary file that no name reaches, so that a report of any length
// needs flat memory and a run that fails still writes nothing to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/output.h"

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

class DocumentSink {
 public:
  explicit DocumentSink(const TemporaryPlace& place) : place_(&place) {}
  // In memory alone, whatever its size: the rows of one piece of the log.
  DocumentSink() = default;
  ~DocumentSink();
  DocumentSink(const DocumentSink&) = delete;
  DocumentSink& operator=(const DocumentSink&) = delete;

  // Text after all that came before. Text that would take the memory beyond the bound
  // goes on into the file, made then; where it cannot be made, everything stays in memory.
  // A file that takes no more (no room, a file-size limit) raises EInOutError "cannot keep
  // the report in 'DIRECTORY': MESSAGE".
  void Append(std::string_view text);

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

  // Everything appended from the byte from on, to out after what out holds (see
  // Output::CopyFrom).
  void WriteTo(Output& out, std::uint64_t from = 0) const;
  // Room in memory for a sink without a file.
  void Reserve(std::size_t bytes) { memory_.reserve(bytes); }
  // What memory holds: all of it in a sink without a file.
  std::string_view Memory() const { return memory_; }

 private:
  bool HasFile();  // makes the file once; false where it cannot be made
  void WriteToFile(std::string_view bytes);
  [[noreturn]] void RaiseFileError(int error) const;

  const TemporaryPlace* place_ = nullptr;
  int fd_ = -1;
  bool fileRefused_ = false;
  std::uint64_t inFile_ = 0;  // the first bytes, in the file
  std::string memory_;  // the bytes after them
};

}  // namespace zevranto
