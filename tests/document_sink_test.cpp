// The document sink: every byte in order across its bound, read back and copied to every
// kind of standard output, by whichever way of copying the pair of files has.
#include "io/document_sink.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support.h"

namespace zevranto {
namespace {

// Pieces of every size around a bound of 1000 bytes, larger ones among them, each of its
// own bytes.
std::string AppendPieces(DocumentSink& sink) {
  std::mt19937 random(20030629);
  std::string all;
  for (int i = 0; i < 400; ++i) {
    std::size_t size = i % 50 == 7 ? 5000 : random() % 300;
    std::string piece(size, '\0');
    for (char& c : piece) c = static_cast<char>('a' + random() % 26);
    sink.Append(piece);
    all += piece;
  }
  return all;
}

// Where standard output goes: a descriptor, and how to collect what reached it.
struct Destination {
  const char* name;
  // Opens the destination in dir; returns the descriptor to write to and sets collect,
  // which is called after the descriptor is closed.
  int (*open)(const testing::TempDir& dir, std::function<std::string()>& collect);
};

void PrintTo(const Destination& d, std::ostream* out) { *out << d.name; }

int OpenFile(const testing::TempDir& dir, std::function<std::string()>& collect, int flags) {
  std::string path = dir.File("out");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | flags, 0600);
  collect = [path] {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text = testing::ReadAll(in);
    ::close(in);
    return text;
  };
  return fd;
}

// A reader on the other end, from the start, so that the writer waits for room as it must.
int OpenReadEnd(int writeFd, int readFd, std::function<std::string()>& collect) {
  auto text = std::make_shared<std::string>();
  auto reader = std::make_shared<std::thread>([readFd, text] {
    *text = testing::ReadAll(readFd);
    ::close(readFd);
  });
  collect = [reader, text] {
    reader->join();
    return *text;
  };
  return writeFd;
}

const Destination kDestinations[] = {
    {"a regular file",
     [](const testing::TempDir& dir, std::function<std::string()>& collect) { return OpenFile(dir, collect, 0); }},
    {"a file opened for appending",
     [](const testing::TempDir& dir, std::function<std::string()>& collect) {
       return OpenFile(dir, collect, O_APPEND);
     }},
    {"a pipe",
     [](const testing::TempDir&, std::function<std::string()>& collect) {
       int fds[2];
       if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
       return OpenReadEnd(fds[1], fds[0], collect);
     }},
    {"a non-blocking pipe",
     [](const testing::TempDir&, std::function<std::string()>& collect) {
       int fds[2];
       if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
       ::fcntl(fds[0], F_SETFL, 0);  // the reader blocks, the writer does not
       return OpenReadEnd(fds[1], fds[0], collect);
     }},
    {"a terminal",
     [](const testing::TempDir&, std::function<std::string()>& collect) {
       int master = -1, slave = -1;
       if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
       termios raw{};
       ::tcgetattr(slave, &raw);
       ::cfmakeraw(&raw);  // the bytes as they are, no CR before an LF
       ::tcsetattr(slave, TCSANOW, &raw);
       return OpenReadEnd(slave, master, collect);  // the read ends with EIO once the slave is closed
     }},
};

class DocumentSinkTo : public ::testing::TestWithParam<Destination> {};

TEST_P(DocumentSinkTo, GetsEveryByteOnceInOrder) {
  for (bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "through the file" : "in memory: the directory is not there");
    testing::TempDir dir;
    TemporaryPlace place;
    place.Directory = withFile ? dir.Path : dir.File("not there");
    place.Bound = 1000;
    DocumentSink sink(place);
    std::string all = AppendPieces(sink);
    ASSERT_EQ(sink.Size(), all.size());

    std::function<std::string()> collect;
    int fd = GetParam().open(dir, collect);
    ASSERT_GE(fd, 0);
    {
      Output out(fd, false);
      out.Write("head,");
      sink.WriteTo(out);
      out.Write(",tail");
      out.FlushAndCheck();
    }
    ::close(fd);
    std::string written = collect();
    EXPECT_EQ(written.size(), all.size() + 10);
    EXPECT_TRUE(written == "head," + all + ",tail") << "a byte lost, written twice or out of order";
  }
}

INSTANTIATE_TEST_SUITE_P(Destinations, DocumentSinkTo, ::testing::ValuesIn(kDestinations),
                         [](const ::testing::TestParamInfo<Destination>& info) {
                           return testing::TestName(info.param.name);
                         });

// As AppendPieces, with the text of pieces of the log among them: sinks in memory, which
// two threads' files take once the document is in its own (as the pass's threads do), and
// some that stay in memory.
std::string AppendPiecesAndKeptPieces(DocumentSink& sink, std::array<std::shared_ptr<KeptFile>, 2>& kept) {
  std::mt19937 random(19970210);
  std::string all;
  for (int i = 0; i < 400; ++i) {
    std::string text(i % 40 == 3 ? 4000 : random() % 600, '\0');
    for (char& c : text) c = static_cast<char>('A' + random() % 26);
    all += text;
    if (i % 3 == 0) {
      sink.Append(text);
      continue;
    }
    DocumentSink piece;
    if (i % 2 == 0) {
      piece.Append(text);
    } else {  // put together in place, in steps of every size, as rows are
      for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 5 % 97 + 1) {
        step = std::min(step, text.size() - at);
        std::memcpy(piece.Room(step + 40), text.data() + at, step);
        piece.Commit(step);
      }
    }
    EXPECT_TRUE(piece.Memory() == text) << i;
    bool moved = i % 7 != 0 && piece.MoveInto(kept[i % 2], sink);
    EXPECT_EQ(moved, sink.InFile() && i % 7 != 0 && !text.empty()) << i;
    if (moved) {
      EXPECT_TRUE(piece.Memory().empty());
    }
    sink.Append(piece);
    piece.Truncate(0);  // emptied for the next piece, as a spare renderer is: the sink keeps the bytes
  }
  return all;
}

// A sink of a bound of 1000 bytes in a directory of its own, and the pieces appended to it:
// its own text alone, or with the text of pieces kept in files of their own.
class FilledSink : public ::testing::TestWithParam<bool> {
 protected:
  testing::TempDir dir;
  TemporaryPlace place{dir.Path, dir.Path, 1000};
  DocumentSink sink{place};
  std::array<std::shared_ptr<KeptFile>, 2> kept;
  std::string all = GetParam() ? AppendPiecesAndKeptPieces(sink, kept) : AppendPieces(sink);
};

INSTANTIATE_TEST_SUITE_P(Fillings, FilledSink, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithPiecesKeptInFilesOfTheirOwn" : "ItsOwnTextAlone";
});

TEST_P(FilledSink, ReadsBackWhatWasAppendedAcrossTheFileAndMemory) {
  std::mt19937 random(1);
  for (int i = 0; i < 200; ++i) {
    std::size_t offset = random() % all.size(), size = random() % std::min<std::size_t>(3000, all.size() - offset);
    std::string read(size, '\0');
    sink.Read(offset, read.data(), size);
    ASSERT_EQ(read, all.substr(offset, size)) << offset << " " << size;
  }
  std::string again;  // read back in order, in pieces of every size
  for (std::size_t size = 1; again.size() < all.size(); size = size * 3 % 70001) {
    std::string piece(std::min(size, all.size() - again.size()), '\0');
    sink.Read(again.size(), piece.data(), piece.size());
    again += piece;
  }
  EXPECT_TRUE(again == all);
  sink.Settle();
  sink.Append("end");
  EXPECT_EQ(sink.Size(), all.size() + 3);
  std::string last(all.size() + 3, '\0');
  sink.Read(0, last.data(), last.size());
  EXPECT_TRUE(last == all + "end");
}

// A merge that runs out of memory takes back what it appended, in memory or in the file:
// what is appended after it follows the bytes kept, as if the stretch had never been.
TEST_P(FilledSink, TruncatedGoesOnFromTheBytesKept) {
  std::mt19937 random(7);
  for (int i = 0; i < 50; ++i) {
    std::uint64_t keep = random() % (all.size() + 1);
    sink.Truncate(keep);
    all.resize(keep);
    std::string more(random() % 2500, static_cast<char>('a' + i % 26));
    sink.Append(more);
    all += more;
    ASSERT_EQ(sink.Size(), all.size());
  }
  std::string back(all.size(), '\0');
  sink.Read(0, back.data(), back.size());
  EXPECT_TRUE(back == all);
  testing::CapturedOutput copy;
  sink.WriteTo(copy.Out);
  EXPECT_TRUE(copy.Text() == all);
}

// A JSON array leaves out the comma before its first element: the copy may begin at any
// byte, inside any part.
TEST_P(FilledSink, CopiesFromAnyByteOn) {
  for (std::uint64_t from : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{999}, std::uint64_t{1000},
                             std::uint64_t{all.size() / 3}, std::uint64_t{all.size() - 1}, std::uint64_t{all.size()}}) {
    testing::CapturedOutput copy;
    sink.WriteTo(copy.Out, from);
    EXPECT_TRUE(copy.Text() == all.substr(from)) << from;
  }
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// At the end the files go, those that only the sinks held at once and the others with
// their last holder; the sinks are empty.
TEST(DocumentSink, ReleasedClosesEveryFileOnceItsLastHolderLetsGo) {
  testing::TempDir dir;
  TemporaryPlace place{dir.Path, dir.Path, 1000};
  const std::size_t before = OpenDescriptors();
  DocumentSink first(place), second(place);
  std::array<std::shared_ptr<KeptFile>, 2> kept, others;
  AppendPiecesAndKeptPieces(first, kept);
  AppendPiecesAndKeptPieces(second, others);
  ASSERT_EQ(OpenDescriptors(), before + 6);  // each sink's own file and the four pieces' files
  std::shared_ptr<KeptFile> held = kept[0];
  kept = {};
  DocumentSink::Release({&first, &second});
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Size(), 0u);
  EXPECT_EQ(OpenDescriptors(), before + 3) << "a file that only the sinks held is still open";
  held.reset();
  others = {};
  EXPECT_EQ(OpenDescriptors(), before);
}

// The pieces' files keep the bytes of a document that one file could not hold under the
// file-size limit: the document fails as that one file would, with EFBIG.
TEST(DocumentSink, PiecesKeptInOtherFilesMeetTheFileSizeLimitOfOne) {
  testing::TempDir dir;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
  TemporaryPlace place{dir.Path, "the place", 1000};
  int error = 0;
  std::uint64_t size = 0;
  {
    DocumentSink sink(place);
    std::array<std::shared_ptr<KeptFile>, 4> kept;
    try {
      sink.Append(std::string(2000, 'a'));  // into its file
      for (int i = 0; i < 100; ++i) {
        DocumentSink piece;
        piece.Append(std::string(1000, static_cast<char>('b' + i % 20)));
        ASSERT_TRUE(piece.MoveInto(kept[i % 4], sink));
        sink.Append(piece);
        size = sink.Size();
      }
    } catch (const Failure& failure) {
      error = failure.Error;
    }
  }
  ::signal(SIGXFSZ, xfsz);
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(error, EFBIG);
  EXPECT_LE(size, 64u * 1024) << "more in the files than one file could have taken";
}

// Under a file-size limit the outcome of a document is that of its bytes, not of where they
// stand when the limit is met: rows appended one by one (one job), pieces' texts appended
// from memory, and pieces moved into their threads' files fail, or hold the whole, alike.
TEST(DocumentSink, AFileSizeLimitMeetsTheDocumentWhereverItsBytesStand) {
  testing::TempDir dir;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
  TemporaryPlace place{dir.Path, "the place", 1000};
  const std::string row(100, 'r');  // 10 rows a piece, 100 rows in all
  enum Way { kRows, kPiecesInMemory, kPiecesInFiles };
  // EFBIG, or 0 with the whole document.
  auto outcome = [&](Way way, rlim_t limitBytes) {
    rlimit limit = before;
    limit.rlim_cur = limitBytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    int error = 0;
    {
      DocumentSink sink(place);
      std::shared_ptr<KeptFile> kept;
      try {
        for (int i = 0; i < 10; ++i) {
          DocumentSink piece;
          for (int j = 0; j < 10; ++j) (way == kRows ? sink : piece).Append(row);
          if (way == kPiecesInFiles) piece.MoveInto(kept, sink);
          if (way != kRows) sink.Append(piece);
        }
        EXPECT_EQ(sink.Size(), 100 * row.size());
      } catch (const Failure& failure) {
        error = failure.Error;
      }
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    return error;
  };
  for (rlim_t limit : {500, 1500, 5000, 8999, 9000, 9500, 9999, 10000, 20000}) {
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    int rows = outcome(kRows, limit);
    EXPECT_EQ(rows, limit < 10000 ? EFBIG : 0);
    EXPECT_EQ(outcome(kPiecesInMemory, limit), rows);
    EXPECT_EQ(outcome(kPiecesInFiles, limit), rows);
  }
  ::signal(SIGXFSZ, xfsz);
}

// Both ways leave no name behind: the file goes when its descriptor is closed.
// A kept file's bytes wait for whole blocks: appends of every size around the block, some
// of many blocks, with cuts behind and inside the bytes that wait, leave in the file exactly
// the bytes a string kept the same way holds, once it is settled.
TEST(KeptFile, SettledHoldsEveryByteAppendedAndNotCut) {
  std::shared_ptr<KeptFile> file = KeptFile::Open("/tmp");
  ASSERT_GE(file->Fd(), 0);
  std::mt19937 random(20030629);
  std::string expected;
  constexpr std::size_t kBlock = KeptFile::kBlock;
  const std::size_t sizes[] = {1, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17, 4096, 100000};
  for (int i = 0; i < 60; ++i) {
    std::string bytes(sizes[random() % std::size(sizes)], '\0');
    for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
    ASSERT_EQ(file->Append(bytes), 0);
    expected += bytes;
    ASSERT_EQ(file->End(), expected.size());
    if (i % 9 == 4) {  // back by some bytes, or by more than a block
      std::size_t cut = expected.size() - std::min<std::size_t>(expected.size(), random() % (2 * kBlock));
      ASSERT_EQ(file->Cut(cut), 0);
      expected.resize(cut);
    }
  }
  // Last, back behind bytes in the file, and a few bytes more that wait.
  ASSERT_GT(expected.size(), 2 * kBlock);
  ASSERT_EQ(file->Cut(expected.size() - kBlock - 5), 0);
  expected.resize(expected.size() - kBlock - 5);
  ASSERT_EQ(file->Append("end"), 0);
  expected += "end";
  ASSERT_EQ(file->Settle(), 0);
  std::string read(expected.size(), '\0');
  ASSERT_EQ(::pread(file->Fd(), read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
  EXPECT_TRUE(read == expected);
  struct stat info {};
  ASSERT_EQ(::fstat(file->Fd(), &info), 0);
  EXPECT_EQ(static_cast<std::size_t>(info.st_size), expected.size());
}

// Bytes that waited and could not be written are lost: the file says so at every later
// call, and a sink that reads them raises with the directory and the error instead of
// copying what is not there, before any of its bytes reach the output.
TEST(KeptFile, BytesThatWaitedAndFailedFailEveryReadOfThem) {
  testing::TempDir dir;
  int fd = ::open(dir.File("read-only").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  auto file = std::make_shared<KeptFile>(fd);
  EXPECT_EQ(file->Append("waits"), 0) << "a few bytes only wait";
  EXPECT_EQ(file->Settle(), EBADF);
  EXPECT_EQ(file->Append("more"), EBADF);
  EXPECT_EQ(file->Settle(), EBADF);

  TemporaryPlace place;
  place.Bound = 0;
  DocumentSink document(place), piece;
  document.Append("in its file");
  piece.Append("rows");
  auto other = std::make_shared<KeptFile>(::open(dir.File("read-only").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(piece.MoveInto(other, document)) << "the piece's rows wait in the file";
  document.Append(piece);
  testing::CapturedOutput captured;
  EXPECT_THROW(document.WriteTo(captured.Out), Failure);
  EXPECT_EQ(captured.Written(), "") << "the bytes before the lost ones were copied";
  char byte;
  EXPECT_THROW(document.Read(document.Size() - 1, &byte, 1), Failure);
}

TEST(DocumentSink, TheTemporaryFileHasNoName) {
  for (bool tmpfile : {true, false}) {
    SCOPED_TRACE(tmpfile ? "O_TMPFILE" : "mkostemp and unlink");
    testing::TempDir dir;
    int fd = OpenUnlinkedFile(dir.Path, tmpfile);
    ASSERT_GE(fd, 0) << -fd;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path));
    ASSERT_EQ(::write(fd, "kept", 4), 4);
    char back[4];
    EXPECT_EQ(::pread(fd, back, 4, 0), 4);
    EXPECT_EQ(std::string(back, 4), "kept");
    ::close(fd);
    EXPECT_EQ(OpenUnlinkedFile(dir.File("not there"), tmpfile), -ENOENT);
  }
}

}  // namespace
}  // namespace zevranto
