#include "pass/pieces.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "io/platform.h"
#include "io/signals.h"
#include "months/sums.h"
#include "months/view_types.h"
#include "records/record_index.h"

namespace zevranto {

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

unsigned DefaultJobs() {
  unsigned processors = AvailableProcessors();
  return processors > 8 ? processors - 1 : processors;
}

namespace {

// What a piece's thread made of it.
struct Piece {
  std::unique_ptr<Summary> View;  // none for a piece inside a line that an earlier one holds
  std::int64_t Lines = 0, Records = 0;
  CallTotals Reach;  // how far its calls can move a sum
  bool Trouble = false;  // the merge cannot take it: the sequential pass goes on from there
  std::uint64_t Stop = 0;  // just after its last line; 0 for a piece without one
  ClosedRows Closed;  // the rows it closed, put together where the renderer can
  std::size_t Held = 0;  // about the bytes it holds until it is merged
  unsigned Worker = 0;  // the number of the thread that counted it
  bool Ready = false;
};

// The whole of [offset, offset + size) by pread; false where the file gives less.
bool ReadAt(int fd, std::uint64_t offset, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Just after the last LF before size, or 0.
std::uint64_t WholeLinesEnd(int fd, std::uint64_t size) {
  char window[65536];
  for (std::uint64_t end = size; end > 0;) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof window, end));
    if (!ReadAt(fd, end - chunk, window, chunk)) return 0;
    if (const void* lf = ::memrchr(window, '\n', chunk))
      return end - chunk + static_cast<std::uint64_t>(static_cast<const char*>(lf) - window) + 1;
    end -= chunk;
  }
  return 0;
}

// A generation counted in pieces: its descriptor, the end of its whole lines, and the
// numbers of its pieces among those of the generations counted together.
struct PieceFile {
  int Fd = -1;
  std::uint64_t End = 0;
  std::uint64_t First = 0, Count = 0;
};

// The pieces of files, numbered across them in order: the threads go on from one file to the
// next without waiting for the merge to finish the one before.
std::vector<PieceFile> Numbered(std::vector<PieceFile> files, std::uint64_t pieceSize) {
  std::uint64_t first = 0;
  for (PieceFile& file : files) {
    file.First = first;
    file.Count = (file.End + pieceSize - 1) / pieceSize;
    first += file.Count;
  }
  return files;
}

class PieceCounter {
 public:
  PieceCounter(LogPass& pass, const Summary& model, const Renderer& renderer, const std::vector<PieceFile>& files,
               unsigned jobs)
      : settings_(pass.Settings),
        model_(model),
        renderer_(renderer),
        pieceSize_(std::max<std::size_t>(pass.PieceSize, 1)),
        files_(Numbered(files, pieceSize_)),
        count_(files_.empty() ? 0 : files_.back().First + files_.back().Count),
        jobs_(std::max(jobs, 1u)),
        window_(std::max<std::uint64_t>(8 * std::uint64_t{jobs_}, 16)),
        slots_(window_),
        ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        spare_(pass.SpareRenderers) {
    if (ready_ < 0) return;
    // No more threads than pieces: each takes memory of its own. A process limit, or no
    // memory for a stack: go on with the threads there are.
    if (jobs > count_) jobs = static_cast<unsigned>(std::max<std::uint64_t>(count_, 1));
    try {
      if (pass.Rooms.size() < jobs) pass.Rooms.resize(jobs);
      if (spare_.capacity() < Spares()) spare_.reserve(Spares());  // giving one back allocates nothing
      workers_ = std::make_unique<Thread[]>(jobs);
    } catch (const std::bad_alloc&) {
      return;
    }
    PieceRoom* rooms = pass.Rooms.data();
    started_ = StartWithoutInterrupts(workers_.get(), jobs, kPieceThreadStack,
                                      [this, rooms](unsigned i) { Work(rooms[i], i); });
  }

  ~PieceCounter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (unsigned i = 0; i < started_; ++i) workers_[i].Join();
    if (ready_ >= 0) ::close(ready_);
  }

  bool Started() const { return started_ > 0; }

  // A merged piece's renderers, emptied for the pieces to come: their room is not given
  // back and mapped again for each piece.
  void GiveBack(Piece& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (ClosedStretch& stretch : piece.Closed.After) {
      if (!stretch.Rendered || spare_.size() >= spare_.capacity()) continue;
      stretch.Rendered->ClearRows();
      spare_.push_back({std::move(stretch.Rendered), piece.Worker});
    }
  }
  std::uint64_t Count() const { return count_; }
  const std::vector<PieceFile>& Files() const { return files_; }

  // The file of piece i.
  const PieceFile& FileOf(std::uint64_t i) const {
    return *(std::upper_bound(files_.begin(), files_.end(), i,
                              [](std::uint64_t piece, const PieceFile& file) { return piece < file.First; }) -
             1);
  }

  // Piece i, once its thread is done with it; an interrupt ends the wait. Only a worker
  // that waits for room is woken.
  Piece Take(std::uint64_t i) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        Piece& slot = slots_[i % window_];
        if (slot.Ready) {
          Piece piece = std::move(slot);
          slot = Piece{};
          merged_ = i + 1;
          held_ -= piece.Held;
          // A worker that waits for room is woken once there is room for several pieces, and
          // wakes the next: the thread that merges, often the one that all wait for, makes
          // one wake of a few pieces instead of one a piece.
          if (sleepers_ > 0 && HasRoom(WakeSlack())) room_.notify_one();
          return piece;
        }
        awaited_ = i;
      }
      if (WaitForDescriptor(ready_, POLLIN, kNoDeadline, true) == EINTR) RaiseIfInterrupted();
      std::uint64_t drained;
      if (::read(ready_, &drained, sizeof drained) < 0) continue;  // another wake took it: look again
    }
  }

 private:
  // The thread's file, where it has one, keeps no room of waiting bytes after it: the rest
  // of the run may need that memory (a failed write stays in the file, for its reader).
  void Work(PieceRoom& room, unsigned worker) {
    CountPieces(room, worker);
    if (room.Kept) (void)room.Kept->Settle();
  }

  void CountPieces(PieceRoom& room, unsigned worker) {
    // Room for a piece and a line or two more, made once: the thread's memory stays flat.
    std::vector<char>& bytes = room.Bytes;
    try {
      bytes.reserve(static_cast<std::size_t>(pieceSize_) + 65536);
    } catch (const std::bad_alloc&) {
      // No room now: a piece that finds none either goes back to the sequential pass.
    }
    RecordIndex& index = room.Index;
    ClosedRows& closed = room.Closed;  // its room serves every piece
    std::vector<std::unique_ptr<Renderer>>& spare = room.Spare;
    try {
      spare.reserve(1);
    } catch (const std::bad_alloc&) {
      // None then: each piece makes its own.
    }
    for (;;) {
      std::uint64_t i;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (spare.empty() && spare.capacity() > 0 && !spare_.empty()) spare.push_back(TakeSpare(worker));
        if (!stop_ && next_ < count_ && !HasRoom()) {
          ++sleepers_;
          room_.wait(lock, [&] { return stop_ || next_ >= count_ || HasRoom(WakeSlack()); });
          --sleepers_;
        }
        if (stop_ || next_ >= count_) return;
        i = next_++;
        if (sleepers_ > 0 && HasRoom()) room_.notify_one();
      }
      Piece piece = Count(i, bytes, index, closed, spare);
      piece.Worker = worker;
      KeepRows(piece, room.Kept);
      bool awaited = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        piece.Ready = true;
        held_ += piece.Held;
        awaited = awaited_ == i;
        slots_[i % window_] = std::move(piece);
      }
      std::uint64_t one = 1;
      if (awaited && ::write(ready_, &one, sizeof one) < 0) continue;  // the counter is full: the merge is awake anyway
    }
  }

  // A spare renderer for the worker, which most pieces need: one that it filled itself where
  // there is one, whose room its processor's cache still holds, rather than another's,
  // whose every line of room another processor would have to give up first.
  std::unique_ptr<Renderer> TakeSpare(unsigned worker) {
    auto own = std::find_if(spare_.rbegin(), spare_.rend(), [&](const SpareRenderer& s) { return s.Filler == worker; });
    SpareRenderer& taken = own != spare_.rend() ? *own : spare_.back();
    std::unique_ptr<Renderer> rendered = std::move(taken.Rendered);
    if (&taken != &spare_.back()) taken = std::move(spare_.back());
    spare_.pop_back();
    return rendered;
  }

  void PublishInside(std::uint64_t first, std::uint64_t last) const {
    std::lock_guard<std::mutex> lock(insideMutex_);
    insides_[nextInside_++ % insides_.size()] = {first, last};
    anyInside_.store(true, std::memory_order_release);
  }

  bool InsideALongLine(std::uint64_t number) const {
    if (!anyInside_.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(insideMutex_);
    for (const Inside& inside : insides_)
      if (inside.First <= number && number <= inside.Last) return true;
    return false;
  }

  // Whether the next piece may be begun: each thread may be a piece ahead of the merge, and
  // further while the pieces done hold little, within the slots.
  // With ahead, whether there is room for that many pieces more. Below jobs_, so that room
  // comes whenever the merge has taken every piece begun.
  bool HasRoom(std::uint64_t ahead = 0) const {
    if (next_ + ahead < merged_ + jobs_) return true;
    return next_ + ahead < merged_ + window_ && held_ < kHeldPerJob * jobs_;
  }
  std::uint64_t WakeSlack() const { return jobs_ / 2; }

  // How far a piece goes, and how much of it the search read already.
  struct Extent {
    std::uint64_t Stop = 0;  // just after its last LF
    std::uint64_t ReadFrom = 0;  // bytes holds [ReadFrom, Stop) of the file at their place already
    bool Whole = true;  // false: the file gave less, or memory ran out
  };

  // Piece i, which begins at start, ends just after the first LF at or after the last byte
  // of its nominal stretch. The search reads into the room of bytes after that stretch, in
  // steps that grow: what it read is at its place while it follows on from there (a line of
  // usual length), and a longer line goes round in that room, to be read whole once found.
  // The search gives up when the run stops.
  Extent FindEnd(const PieceFile& file, std::uint64_t i, std::uint64_t start, std::vector<char>& bytes) const {
    Extent extent;
    const std::uint64_t end = file.End;
    if (i + 1 == file.Count) {
      extent.Stop = extent.ReadFrom = end;
      return extent;
    }
    constexpr std::size_t kFirstStep = 4096, kLargestRoom = std::size_t{1} << 20;
    std::uint64_t from = (i + 1) * pieceSize_ - 1;  // below end, which follows an LF
    auto at = static_cast<std::size_t>(from - start);
    try {
      std::size_t spare = bytes.capacity() > at ? bytes.capacity() - at : 0;
      std::size_t room = std::clamp(spare, kFirstStep, kLargestRoom), used = 0;
      bool inPlace = true;
      for (std::uint64_t next = from, step = kFirstStep; !stop_.load(std::memory_order_relaxed);
           step = std::min<std::uint64_t>(step * 2, room)) {
        if (used + step > room) {
          used = 0;
          inPlace = false;
        }
        auto size = static_cast<std::size_t>(std::min(step, end - next));
        if (bytes.size() < at + used + size) bytes.resize(at + used + size);
        char* into = bytes.data() + at + used;
        if (!ReadAt(file.Fd, next, into, size)) break;
        if (const void* lf = std::memchr(into, '\n', size)) {
          extent.Stop = next + static_cast<std::uint64_t>(static_cast<const char*>(lf) - into) + 1;
          extent.ReadFrom = inPlace ? from : extent.Stop;
          // The pieces after it up to the one that the line ends in hold no line: they need
          // not read their stretch.
          std::uint64_t last = std::min(extent.Stop / pieceSize_, file.Count - 1);  // past the last inside
          if (last > i + 1) PublishInside(file.First + i + 1, file.First + last - 1);
          return extent;
        }
        next += size;
        used += size;
        if (next >= end) break;
      }
    } catch (const std::bad_alloc&) {
      // The piece goes back to the sequential pass, and every one after it.
    }
    extent.Stop = end;
    extent.Whole = false;
    return extent;
  }

  // Piece i begins after the first LF of its own stretch and ends after the first LF at or
  // after the stretch's last byte, which is where the next piece that holds a line begins.
  // A piece whose stretch holds no LF lies inside a line that an earlier piece holds, and is
  // empty: so a long line is searched through once, by the piece that it begins in (and a
  // piece that the line's end, published, shows inside it reads nothing). Both ends are
  // found in the read that brings the piece, but for a line longer than the margin. Memory
  // that runs out (or anything else the thread cannot count) makes the piece one to be read
  // again the sequential way, where a failure is reported as in one pass.
  Piece Count(std::uint64_t number, std::vector<char>& bytes, RecordIndex& index, ClosedRows& closed,
              std::vector<std::unique_ptr<Renderer>>& spare) const {
    Piece piece;
    const PieceFile& file = FileOf(number);
    const std::uint64_t i = number - file.First, count = file.Count, end = file.End;
    try {
      if (InsideALongLine(number)) return piece;
      // The piece's stretch and its ends in one read: a disk round trip each on a cold file.
      std::uint64_t from = i > 0 ? i * pieceSize_ - 1 : 0;
      std::uint64_t stretchEnd = std::min(end, (i + 1) * pieceSize_);
      std::uint64_t readEnd = std::min(end, stretchEnd + kEndMargin);
      bytes.resize(static_cast<std::size_t>(readEnd - from));
      if (!ReadAt(file.Fd, from, bytes.data(), bytes.size())) {
        piece.Trouble = true;
        return piece;
      }
      std::string_view read(bytes.data(), bytes.size());
      std::uint64_t start = 0;
      if (i > 0) {
        std::size_t lf = read.find('\n');
        if (lf == std::string_view::npos || from + lf >= stretchEnd) return piece;  // inside a line before
        start = from + lf + 1;
        if (i + 1 < count && start >= (i + 1) * pieceSize_) return piece;
      }
      if (i + 1 == count) return CountLines(read.substr(start - from), end, index, closed, spare);
      std::size_t lf = read.find('\n', static_cast<std::size_t>((i + 1) * pieceSize_ - 1 - from));
      if (lf != std::string_view::npos)
        return CountLines(read.substr(start - from, from + lf + 1 - start), from + lf + 1, index, closed, spare);
      return CountOrRaise(file.Fd, start, FindEnd(file, i, start, bytes), bytes, index, closed, spare);  // a long line
    } catch (const std::exception&) {
      piece.Trouble = true;
      return piece;
    }
  }

  Piece CountOrRaise(int fd, std::uint64_t start, const Extent& extent, std::vector<char>& bytes, RecordIndex& index,
                     ClosedRows& closed, std::vector<std::unique_ptr<Renderer>>& spare) const {
    Piece piece;
    piece.View = model_.Fresh();
    if (!extent.Whole) {
      piece.Trouble = true;
      return piece;
    }
    if (extent.Stop <= start) return piece;
    auto size = static_cast<std::size_t>(extent.Stop - start),
         readTo = static_cast<std::size_t>(extent.ReadFrom - start);
    if (readTo < size) {
      bytes.resize(size);  // the rest is in place, within the room the search had
    } else {
      bytes.clear();
      bytes.reserve(size);
    }
    // What the search left, a few MiB at a time, so that a long line gives way when the run stops.
    constexpr std::size_t kReadStep = std::size_t{16} << 20;
    for (std::size_t done = 0; done < readTo;) {
      std::size_t step = std::min(readTo - done, kReadStep);
      if (bytes.size() < done + step) bytes.resize(done + step);
      if (stop_.load(std::memory_order_relaxed) || !ReadAt(fd, start + done, bytes.data() + done, step)) {
        piece.Trouble = true;
        return piece;
      }
      done += step;
    }
    return CountLines({bytes.data(), bytes.size()}, extent.Stop, index, closed, spare);
  }

  // The piece's whole lines, which end at stop in the file.
  Piece CountLines(std::string_view lines, std::uint64_t stop, RecordIndex& index, ClosedRows& closed,
                   std::vector<std::unique_ptr<Renderer>>& spare) const {
    Piece piece;
    piece.View = model_.Fresh();
    if (lines.empty()) return piece;
    if (stop_.load(std::memory_order_relaxed)) {
      piece.Trouble = true;
      return piece;
    }
    piece.Stop = stop;
    try {
      piece.View->CloseRowsInto(closed);
      WithViewType(*piece.View, [&](auto& view) {
        // The index is built and walked a stretch of lines at a time, while they are still in
        // the processor's cache.
        for (std::string_view stretch, rest = lines; !rest.empty() && !piece.Trouble;) {
          std::size_t lf = rest.size() > kIndexStretch ? rest.find('\n', kIndexStretch - 1) : std::string_view::npos;
          stretch = rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
          rest.remove_prefix(stretch.size());
          if (!index.Build(stretch)) {
            piece.Trouble = true;
            break;
          }
          piece.Lines += static_cast<std::int64_t>(index.LineCount());
          for (IndexedRecord record; index.Next(record);) {
            if (!Selects(settings_, record.Line)) continue;
            PeriodKey period = LinePeriodKey(record.Line);
            ++piece.Records;
            view.Roll(period, nullptr);
            CallTotals call = ReadRecord(settings_, record.Line, record.Keys);
            AddReach(piece.Reach, call);
            view.Add(record.Line, period, call);
          }
          // The rows that no merge can change, put together here, where the renderer can:
          // a stretch's at a time, while their values are still in the cache.
          if (closed.After[0].Rows.size() + closed.After[1].Rows.size() >= kRowsPutTogether)
            PutTogether(closed, renderer_, spare, ExpectedRows(closed, lines.size(), rest.size()));
        }
      });
      if (piece.Trouble) return piece;
      PutTogether(closed, renderer_, spare);
      HandOver(closed, piece);
    } catch (const Failure&) {
      piece.Trouble = true;
    }
    return piece;
  }

  // About the rows that the whole piece closes, from those closed in its first bytes, and a
  // quarter more: a renderer made for them has room for all at once. One that outgrows its
  // room moves, and gives the old room back to the system, which stops every processor of
  // the process for a TLB flush (the worst 10M table: 72 to 62 ms with the quarter). Reckoned
  // over the piece's own size at most: a piece that ends in a line of many MiB holds no more
  // rows for it.
  std::size_t ExpectedRows(const ClosedRows& closed, std::size_t bytes, std::size_t left) const {
    std::size_t rows = closed.After[0].Rows.size() + closed.After[1].Rows.size();
    std::size_t done = bytes - left;
    auto reckoned = static_cast<double>(std::min<std::uint64_t>(bytes, pieceSize_));
    double whole = done == 0 ? rows : std::max<double>(rows, static_cast<double>(rows) * reckoned / done);
    return static_cast<std::size_t>(whole * 1.25);
  }

  // Where the document has gone on into its temporary file, the piece's text goes into the
  // thread's own, so that the thread that writes copies none of it. The renderer keeps its
  // room for the next piece, so the piece still holds what it held. A text that finds no
  // room stays where it is.
  static void KeepRows(Piece& piece, std::shared_ptr<KeptFile>& kept) {
    for (ClosedStretch& stretch : piece.Closed.After) {
      if (!stretch.Rendered) continue;
      try {
        stretch.Rendered->KeepRowsIn(kept);
      } catch (const std::exception&) {
        // No memory for the file's note: the text stays in memory.
      }
    }
  }

  // The piece takes the rows' text, or their values where no renderer put them together;
  // the thread keeps the room of the values it put together.
  static void HandOver(ClosedRows& closed, Piece& piece) {
    for (std::size_t i = 0; i < closed.After.size(); ++i) {
      ClosedStretch& from = closed.After[i];
      ClosedStretch& into = piece.Closed.After[i];
      if (from.Rendered) {
        piece.Held += from.Rendered->HeldBytes();
        into.Rendered = std::move(from.Rendered);
      } else if (!from.Rows.empty()) {
        piece.Held += from.Rows.size() * sizeof(ClosedRow);
        into.Rows = std::move(from.Rows);
        from.Rows = {};
      }
    }
  }

  const PassSettings& settings_;
  const Summary& model_;
  const Renderer& renderer_;
  std::uint64_t pieceSize_;
  std::vector<PieceFile> files_;
  std::uint64_t count_;
  unsigned jobs_;
  std::uint64_t window_;  // pieces ahead of the merge at most: the slots
  static constexpr std::size_t kHeldPerJob = 256 * 1024;  // what pieces done may hold, a job
  static constexpr std::size_t kEndMargin = 4096;  // read with a piece, for the line that ends it
  static constexpr std::size_t kIndexStretch = 64 * 1024;  // the lines the index takes at a time
  static constexpr std::size_t kRowsPutTogether = 64;  // closed rows worth a renderer's call between stretches
  std::vector<Piece> slots_;
  // The pieces inside the lines, longer than a piece, that the latest searches found: kept
  // in a ring, so that memory stays flat however long the log; a piece not found there
  // reads its stretch and finds the same.
  struct Inside {
    std::uint64_t First = 1, Last = 0;
  };
  mutable std::array<Inside, 64> insides_;
  mutable std::size_t nextInside_ = 0;
  mutable std::atomic<bool> anyInside_ = false;
  mutable std::mutex insideMutex_;
  int ready_;  // an eventfd that a worker writes when a piece is done
  std::mutex mutex_;
  std::condition_variable room_;
  std::uint64_t next_ = 0, merged_ = 0;
  std::uint64_t awaited_ = UINT64_MAX;  // the piece the merge waits for
  std::size_t held_ = 0;  // by the pieces done and not merged
  unsigned sleepers_ = 0;  // workers waiting for room
  // Renderers kept for the pieces to come: enough that most pieces find one, few enough
  // that their room is not the most of the memory.
  // A renderer made afresh maps its room afresh and takes a page fault for each of its pages
  // (the worst 10M log's table: 16,500 faults with a spare a job, 6,000 with three). Three
  // a job, without a bound on their bytes, kept so much under a limit of address space that
  // many jobs failed now and then where one job counted the log.
  std::size_t Spares() const { return jobs_; }
  std::vector<SpareRenderer>& spare_;  // renderers of merged pieces, kept between generations
  std::atomic<bool> stop_ = false;
  std::unique_ptr<Thread[]> workers_;
  unsigned started_ = 0;
};

// Where memory runs out in the merge, or the piece's closed rows cannot be told as they
// stand, the piece is not taken.
bool MergedWhole(Summary& summary, Piece& piece, Renderer& renderer) {
  try {
    return summary.MergeAndTell(std::move(*piece.View), piece.Closed, renderer);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Where the sequential pass goes on: the file, the offset in it and the lines before it.
struct Resume {
  std::size_t File = 0;
  std::uint64_t At = 0;
  std::int64_t Lines = 0;
  bool Whole = false;  // every piece was merged: At is the end of the last file's whole lines
};

// The pieces of the files, merged in order. Memory that runs out while the threads run is
// no failure yet: the sequential pass goes on from the piece reached, with the threads'
// memory back, and fails where one pass fails, with the reserve for its report.
Resume MergePieces(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer,
                   const std::vector<PieceFile>& files) {
  ReserveKept kept;  // outlives the threads
  std::optional<PieceCounter> pieces;
  try {
    pieces.emplace(pass, summary, renderer, files, pass.Jobs);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!pieces->Started()) return {};
  Resume resume;  // at the end of the lines merged so far
  const std::vector<PieceFile>& numbered = pieces->Files();
  for (std::uint64_t i = 0; i < pieces->Count(); ++i) {
    while (i >= numbered[resume.File].First + numbered[resume.File].Count) resume = {resume.File + 1, 0, 0};
    RaiseIfInterrupted();  // once a piece, as the sequential pass looks once a block
    reader.FlushOutput();  // the rows merged so far reach a reader before the wait
    Piece piece = pieces->Take(i);
    if (!piece.Trouble && !piece.View) continue;
    if (piece.Trouble || !summary.MergesSafely(piece.Reach) || !MergedWhole(summary, piece, renderer)) return resume;
    pieces->GiveBack(piece);
    pass.Statistics.LinesRead += piece.Lines;
    pass.Statistics.LinesProcessed += piece.Records;
    resume.Lines += piece.Lines;
    resume.At = std::max(resume.At, piece.Stop);
  }
  // The files after the last that held a piece have none.
  for (std::size_t f = resume.File + 1; f < files.size(); ++f) resume = {f, 0, 0};
  resume.At = files.back().End;
  resume.Whole = true;
  return resume;
}

// The generation's size, where it is a regular file; -1 otherwise.
std::int64_t RegularFileSize(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

}  // namespace

void CountGenerationInPieces(LogPass& pass, LineReader& reader, Summary& summary, Renderer& renderer) {
  std::int64_t size = pass.Jobs > 1 ? RegularFileSize(reader.Fd()) : -1;
  if (size < 0) {
    GiveBackPieceRooms(pass);
    return CountGeneration(pass, reader, summary, renderer);
  }
  PieceFile file{reader.Fd(), WholeLinesEnd(reader.Fd(), static_cast<std::uint64_t>(size))};
  Resume resume = MergePieces(pass, reader, summary, renderer, {file});
  if (!resume.Whole) GiveBackPieceRooms(pass);
  // From there, and for the bytes after the last whole line, the sequential way.
  reader.SeekTo(resume.At, resume.Lines);
  CountGeneration(pass, reader, summary, renderer);
}

void CountOpenedGeneration(LogPass& pass, LineReader& reader, OpenedGeneration& generation, Summary& summary,
                           Renderer& renderer) {
  int status = generation.Error;
  if (generation.Fd >= 0) {
    reader.Adopt(generation.Fd, generation.Name);
    generation.Fd = -1;
  } else if (status == EMFILE || status == ENFILE) {
    status = reader.Open(generation.Name);
  }
  if (status == ENOENT || status == ENOTDIR || status == ENAMETOOLONG) return;
  if (status != 0) RaiseIoError(status, generation.Name);
  CountGenerationInPieces(pass, reader, summary, renderer);
  reader.Close();
}

// Consecutive generations that are regular files are counted in pieces together, up to one
// whose last line is not whole yet (read the sequential way after its pieces); the others,
// and a generation from whose piece on the sequential pass goes on, at their turn alone.
void CountOpenedGenerations(LogPass& pass, LineReader& reader, std::vector<OpenedGeneration>& generations,
                            Summary& summary, Renderer& renderer) {
  for (std::size_t g = 0; g < generations.size();) {
    std::vector<PieceFile> files;
    for (std::size_t k = g; pass.Jobs > 1 && k < generations.size(); ++k) {
      std::int64_t size = RegularFileSize(generations[k].Fd);
      if (size < 0) break;
      files.push_back({generations[k].Fd, WholeLinesEnd(generations[k].Fd, static_cast<std::uint64_t>(size))});
      if (files.back().End < static_cast<std::uint64_t>(size)) break;
    }
    if (files.empty()) {
      CountOpenedGeneration(pass, reader, generations[g++], summary, renderer);
      continue;
    }
    Resume resume = MergePieces(pass, reader, summary, renderer, files);
    if (!resume.Whole) GiveBackPieceRooms(pass);
    // The files before the one reached are counted whole; the rest of that one, or the last
    // one's bytes after its last whole line, the sequential way.
    for (std::size_t f = 0; f < resume.File; ++f) {
      ::close(generations[g + f].Fd);
      generations[g + f].Fd = -1;
    }
    OpenedGeneration& reached = generations[g + resume.File];
    reader.Adopt(reached.Fd, reached.Name);
    reached.Fd = -1;
    reader.SeekTo(resume.At, resume.Lines);
    CountGeneration(pass, reader, summary, renderer);
    reader.Close();
    g += resume.File + 1;
  }
}

}  // namespace zevranto
