// The floor of the pass: the log's generations read in the pass's pieces (512 KiB, pread, a
// thread per job) and nothing done with them but count their LF bytes; prints the count.
//   floor [--jobs=N] [--piece-size=BYTES] [--hint=plain|sequential|willneed|readahead|leader|reader]
//         [--ahead=PIECES] [--span=PIECES] [--boundary-reads] [--margin=BYTES] [--per-generation]
//         [--drop-cache] [FILE]...
// Without FILEs, the generations that the program reads, found as it finds them (isdn.cfg in
// the current directory), oldest first. The threads take the pieces of every generation in
// that order from one counter: no generation waits for the last piece of the one before.
// --hint tries a way of reading ahead for a cold file: plain pread; POSIX_FADV_SEQUENTIAL on
// each file; POSIX_FADV_WILLNEED or readahead(2), by the thread that takes the first piece of
// a span of --span pieces, on the span --ahead pieces (default: the jobs) past it; or, by a
// thread of its own that stays at most --ahead pieces past the pieces taken, readahead(2)
// span after span (leader) or pread(2) of each piece, thrown away (reader). --drop-cache
// drops the files from the page cache instead, and counts nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/config_lookup.h"
#include "io/generations.h"
#include "io/line_reader.h"
#include "pass/log_pass.h"
#include "pass/pieces.h"

namespace {

enum class Hint { Plain, Sequential, WillNeed, ReadAhead, Leader, Reader };

struct File {
  int Fd;
  std::uint64_t Size;
  std::uint64_t FirstPiece;  // the number of the pieces of the files before it
};

struct Floor {
  std::vector<File> Files;
  std::uint64_t PieceSize = zevranto::LogPass{}.PieceSize;  // the pass's own
  std::uint64_t Pieces = 0;
  Hint How = Hint::Plain;
  std::uint64_t Ahead = 0;  // pieces
  std::uint64_t Span = 1;  // pieces a hint covers
  bool Boundaries = false;  // --boundary-reads
  std::uint64_t Margin = 0;  // --margin
  std::uint64_t End = 0;  // the pieces the threads take end here
  std::atomic<std::uint64_t> Next = 0;
  std::atomic<std::uint64_t> Lines = 0;
};

const File& FileOf(const Floor& floor, std::uint64_t piece) {
  auto after = std::upper_bound(floor.Files.begin(), floor.Files.end(), piece,
                                [](std::uint64_t i, const File& file) { return i < file.FirstPiece; });
  return *(after - 1);
}

// Pieces [from, to) asked for ahead, one call for those of each file.
void HintPieces(const Floor& floor, std::uint64_t from, std::uint64_t to) {
  for (to = std::min(to, floor.Pieces); from < to;) {
    const File& file = FileOf(floor, from);
    std::uint64_t stop = std::min(to, file.FirstPiece + (file.Size + floor.PieceSize - 1) / floor.PieceSize);
    auto offset = static_cast<off_t>((from - file.FirstPiece) * floor.PieceSize);
    std::size_t size = (stop - from) * floor.PieceSize;
    if (floor.How == Hint::WillNeed) ::posix_fadvise(file.Fd, offset, static_cast<off_t>(size), POSIX_FADV_WILLNEED);
    else ::readahead(file.Fd, offset, size);
    from = stop;
  }
}

// --hint=leader: a thread of its own asks for the pieces in order, a span at a time, while it
// is less than --ahead pieces past the pieces the workers took.
// --hint=reader: the same, but the thread reads the pieces (and throws them away), so that the
// kernel's own readahead of a sequential reader runs ahead of the workers.
void Lead(Floor& floor) {
  std::unique_ptr<char[]> bytes(floor.How == Hint::Reader ? new char[floor.PieceSize] : nullptr);
  for (std::uint64_t at = floor.Next.load(); at < floor.End; at += floor.Span) {
    while (at >= floor.Next.load(std::memory_order_relaxed) + floor.Ahead)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (!bytes) {
      HintPieces(floor, at, at + floor.Span);
      continue;
    }
    for (std::uint64_t piece = at; piece < std::min(at + floor.Span, floor.End); ++piece) {
      const File& file = FileOf(floor, piece);
      auto offset = static_cast<off_t>((piece - file.FirstPiece) * floor.PieceSize);
      if (::pread(file.Fd, bytes.get(), floor.PieceSize, offset) < 0) return;  // the workers read it then
    }
  }
}

// The LF bytes of [data, data + size), in byte lanes that the compiler makes vectors of:
// std::count widens every byte to 64 bits and runs at a third of the pace.
std::uint64_t CountLf(const char* data, std::size_t size) {
  constexpr std::size_t kLanes = 64, kBlock = 255 * kLanes;  // a lane holds 255 at most
  std::uint64_t count = 0;
  while (size > 0) {
    std::size_t block = std::min(size, kBlock), i = 0;
    unsigned char lanes[kLanes] = {};
    for (; i + kLanes <= block; i += kLanes)
      for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += data[i + j] == '\n';
    for (; i < block; ++i) count += data[i] == '\n';
    for (unsigned char lane : lanes) count += lane;
    data += block;
    size -= block;
  }
  return count;
}

// What pread gives of [offset, offset + size); less only where the file shrank.
std::size_t ReadAll(int fd, std::uint64_t offset, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// --boundary-reads: before the piece, 4 KiB where it begins and where it ends, as the pass
// searches the line ends now. --margin=BYTES: the piece read in one call with the byte
// before it and BYTES after it, where a pass would find both line ends in what it read.
void Work(Floor& floor) {
  std::unique_ptr<char[]> bytes(new char[floor.PieceSize + floor.Margin + 1]);
  std::uint64_t lines = 0;
  for (std::uint64_t i; (i = floor.Next.fetch_add(1, std::memory_order_relaxed)) < floor.End;) {
    if ((floor.How == Hint::WillNeed || floor.How == Hint::ReadAhead) && i % floor.Span == 0)
      HintPieces(floor, i + floor.Ahead, i + floor.Ahead + floor.Span);
    const File& file = FileOf(floor, i);
    std::uint64_t offset = (i - file.FirstPiece) * floor.PieceSize;
    auto size = static_cast<std::size_t>(std::min(floor.PieceSize, file.Size - offset));
    if (floor.Boundaries) {
      char probe[4096];
      if (offset > 0) ReadAll(file.Fd, offset - 1, probe, sizeof probe);
      if (offset + size < file.Size) ReadAll(file.Fd, offset + size - 1, probe, sizeof probe);
    }
    std::uint64_t before = offset > 0 && floor.Margin > 0 ? 1 : 0;
    std::size_t after = static_cast<std::size_t>(std::min(floor.Margin, file.Size - offset - size));
    std::size_t done = ReadAll(file.Fd, offset - before, bytes.get(), before + size + after);
    done = std::min(done, before + size);
    lines += done > before ? CountLf(bytes.get() + before, done - before) : 0;
  }
  floor.Lines.fetch_add(lines, std::memory_order_relaxed);
}

bool Option(const char* arg, const char* name, const char*& value) {
  std::size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  value = arg + length + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Floor floor;
  unsigned jobs = zevranto::DefaultJobs();
  bool drop = false, perGeneration = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const char* value;
    if (Option(argv[i], "--jobs", value)) {
      jobs = static_cast<unsigned>(std::max(1L, std::strtol(value, nullptr, 10)));
    } else if (Option(argv[i], "--piece-size", value)) {
      floor.PieceSize = std::max<std::uint64_t>(std::strtoull(value, nullptr, 10), 4096);
    } else if (Option(argv[i], "--ahead", value)) {
      floor.Ahead = std::strtoull(value, nullptr, 10);
    } else if (Option(argv[i], "--span", value)) {
      floor.Span = std::max<std::uint64_t>(std::strtoull(value, nullptr, 10), 1);
    } else if (Option(argv[i], "--hint", value)) {
      std::string how = value;
      if (how == "plain") floor.How = Hint::Plain;
      else if (how == "sequential") floor.How = Hint::Sequential;
      else if (how == "willneed") floor.How = Hint::WillNeed;
      else if (how == "readahead") floor.How = Hint::ReadAhead;
      else if (how == "leader") floor.How = Hint::Leader;
      else if (how == "reader") floor.How = Hint::Reader;
      else {
        std::fprintf(stderr, "floor: --hint is plain, sequential, willneed, readahead, leader or reader\n");
        return 2;
      }
    } else if (Option(argv[i], "--margin", value)) {
      floor.Margin = std::strtoull(value, nullptr, 10);
    } else if (std::strcmp(argv[i], "--boundary-reads") == 0) {
      floor.Boundaries = true;
    } else if (std::strcmp(argv[i], "--per-generation") == 0) {
      perGeneration = true;
    } else if (std::strcmp(argv[i], "--drop-cache") == 0) {
      drop = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "floor: unknown option %s\n", argv[i]);
      return 2;
    } else {
      names.push_back(argv[i]);
    }
  }
  if (floor.Ahead == 0) floor.Ahead = jobs;
  floor.Ahead = (floor.Ahead + floor.Span - 1) / floor.Span * floor.Span;  // a whole number of spans
  if (names.empty()) {
    zevranto::LineReader reader;
    zevranto::LogLookup lookup = zevranto::FindLogFileName(reader, "isdn.cfg");
    if (lookup.Error != zevranto::LookupError::None) {
      std::fprintf(stderr, "floor: %s\n", zevranto::LookupErrorText(lookup, "isdn.cfg").c_str());
      return 1;
    }
    for (int generation = 9; generation >= 0; --generation)
      names.push_back(zevranto::GenerationName(lookup.LogFileName, generation));
  }

  // Generations that are not there are passed over, as the program passes them over.
  for (const std::string& name : names) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      if (fd < 0 && errno == ENOENT) continue;
      std::fprintf(stderr, "floor: %s: %s\n", name.c_str(), std::strerror(errno));
      return 1;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (drop) {
      // Clean pages only, which a log that is not being written has.
      if (int error = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); error != 0) {
        std::fprintf(stderr, "floor: %s: %s\n", name.c_str(), std::strerror(error));
        return 1;
      }
      ::close(fd);
      continue;
    }
    if (floor.How == Hint::Sequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    floor.Files.push_back({fd, size, floor.Pieces});
    floor.Pieces += (size + floor.PieceSize - 1) / floor.PieceSize;
  }
  if (drop) return 0;

  if (floor.How == Hint::WillNeed || floor.How == Hint::ReadAhead)
    for (std::uint64_t i = 0; i < floor.Ahead; i += floor.Span) HintPieces(floor, i, i + floor.Span);
  jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobs, std::max<std::uint64_t>(floor.Pieces, 1)));
  // --per-generation: threads started and joined for each generation, as the pass does.
  for (std::size_t f = 0; f < floor.Files.size(); f = perGeneration ? f + 1 : floor.Files.size()) {
    floor.Next = floor.Files[f].FirstPiece;
    floor.End = perGeneration && f + 1 < floor.Files.size() ? floor.Files[f + 1].FirstPiece : floor.Pieces;
    std::vector<std::thread> threads;
    if (floor.How == Hint::Leader || floor.How == Hint::Reader) threads.emplace_back(Lead, std::ref(floor));
    for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(Work, std::ref(floor));
    for (std::thread& thread : threads) thread.join();
  }
  std::printf("%llu\n", static_cast<unsigned long long>(floor.Lines.load()));
  return 0;
}
