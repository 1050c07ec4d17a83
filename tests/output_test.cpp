#include "io/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "io/document_sink.h"
#include "io/platform.h"
#include "io/signals.h"
#include "test_support.h"

namespace zevranto {
namespace {

TEST(Output, HoldsStatementsBackUntilFlushOnAFileOrPipe) {
  testing::CapturedOutput captured;
  captured.Out.WriteLine("first");
  captured.Out.Write("second");
  EXPECT_EQ(captured.Written(), "") << "nothing reaches the system before a flush";
  captured.Out.Flush();
  EXPECT_EQ(captured.Written(), "first\r\nsecond");
  captured.Out.Flush();
  EXPECT_EQ(captured.Written(), "first\r\nsecond") << "no byte twice";
}

TEST(Output, HandsOverEveryLineEndOnATerminal) {
  testing::CapturedOutput captured(true);
  captured.Out.WriteLine("first");
  EXPECT_EQ(captured.Written(), "first\r\n");
  captured.Out.Write("no end yet");
  EXPECT_EQ(captured.Written(), "first\r\n");
  captured.Out.Write(" 0:01\r\n");
  EXPECT_EQ(captured.Written(), "first\r\nno end yet 0:01\r\n");
}

TEST(Output, AFullBufferGoesOutAtAStatementBoundary) {
  testing::CapturedOutput captured;
  const std::string statement(1000, 's');
  std::size_t count = Output::kCapacity / statement.size() + 1;
  for (std::size_t i = 0; i < count; ++i) captured.Out.Write(statement);
  std::size_t written = captured.Written().size();
  EXPECT_GT(written, 0u);
  EXPECT_EQ(written % statement.size(), 0u) << "no statement is cut";
  EXPECT_EQ(captured.Text().size(), count * statement.size());

  const std::string huge(Output::kCapacity + 10, 'h');
  captured.Out.Write("before");
  captured.Out.WriteLine(huge);
  EXPECT_EQ(captured.Written(), std::string(count * statement.size(), 's') + "before" + huge + "\r\n")
      << "a statement larger than the buffer goes out whole, after what came before it";

  // Written in place, larger than a step of the writes to a file: whole, in order, once.
  std::string document;
  for (int i = 0; document.size() < (std::size_t{40} << 20); ++i) document += std::to_string(i) + ',';
  const std::string expected = captured.Written() + "small" + document;
  captured.Out.WriteInPlace("small");
  captured.Out.WriteInPlace(document);
  EXPECT_TRUE(captured.Written() == expected) << "a statement written in place went out otherwise";
}

// A statement written in its room: only what Commit counts stands, after a flush where the
// room did not fit the buffer's rest, at once on a terminal at its line end, nowhere after
// a failed write, and the same into text.
TEST(Output, AStatementInItsRoomStandsAsCommitted) {
  auto put = [](Output& out, std::string_view statement, std::size_t room) {
    char* at = out.Room(room);
    std::memset(at, '#', room);
    std::memcpy(at, statement.data(), statement.size());
    out.Commit(statement.size());
  };
  testing::CapturedOutput captured;
  const std::string filler(Output::kCapacity - 100, 'f');
  captured.Out.Write(filler);
  put(captured.Out, "row\r\n", 99);
  EXPECT_EQ(captured.Written(), "") << "the room fits the buffer's rest";
  put(captured.Out, "next\r\n", 160);
  EXPECT_EQ(captured.Written(), filler + "row\r\n") << "a room beyond the buffer's rest follows a flush";
  EXPECT_EQ(captured.Text(), filler + "row\r\nnext\r\n");

  testing::CapturedOutput terminal(true);
  put(terminal.Out, "no end", 160);
  EXPECT_EQ(terminal.Written(), "");
  put(terminal.Out, " yet\r\n", 160);
  EXPECT_EQ(terminal.Written(), "no end yet\r\n");

  // In memory, a room beyond what it has grows it, keeping what stands before.
  Output into(Output::InMemory{8});
  into.Write("before");
  put(into, "row\r\n", 160);
  EXPECT_EQ(into.Text(), "beforerow\r\n");
  into.ClearText();
  EXPECT_GE(into.TextRoom(), 166u) << "emptied, it keeps its room";
  put(into, "again", 5);
  EXPECT_EQ(into.Text(), "again");

  Output full(::open("/dev/full", O_WRONLY | O_CLOEXEC), false);
  full.WriteLine("lost");
  full.Flush();
  put(full, "skipped\r\n", 160);
  EXPECT_EQ(full.Buffered(), 0u);
  ::close(full.Fd());
}

// In memory, every way of writing a statement, from a small room that grows many times on
// the way, gives the text that appending each to a string gives.
TEST(Output, InMemoryEveryStatementStandsAsAppendedToAString) {
  int fd = OpenUnlinkedFile("/tmp");
  ASSERT_GE(fd, 0);
  const std::string file = "0123456789abcdefghijklmnopqrstuvwxyz";
  ASSERT_EQ(::pwrite(fd, file.data(), file.size(), 0), static_cast<ssize_t>(file.size()));
  Output out(Output::InMemory{3});
  std::string expected;
  unsigned seed = 7;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string statement(seed % 300, static_cast<char>('a' + i % 26));
    switch (seed >> 28 & 3) {
      case 0:
        out.Write(statement);
        expected += statement;
        break;
      case 1:
        out.WriteLine(statement);
        expected += statement + "\r\n";
        break;
      case 2: {
        char* at = out.Room(statement.size() + 40);
        std::memcpy(at, statement.data(), statement.size());
        out.Commit(statement.size());
        expected += statement;
        break;
      }
      default: {
        std::size_t from = seed % 10, size = seed % 20;
        ASSERT_EQ(out.CopyFrom(fd, from, size), 0);
        expected += file.substr(from, size);
        break;
      }
    }
  }
  ::close(fd);
  EXPECT_TRUE(out.Text() == expected);
  EXPECT_EQ(out.Status(), 0);
}

// Rows handed over in place whose write an interrupt cuts: the rest is kept, so that the
// report's drain after the interrupt writes them whole and in order, though the rows' own
// text is gone by then. The note stays for the rest of the process: a child of its own.
TEST(Output, TextInPlaceThatAnInterruptCutsIsKeptForTheDrain) {
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(3);
        std::string read;
        std::thread reader([&] {
          char buffer[4096];
          for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, n);
        });
        std::string expected;
        {
          Output out(ends[1], false);
          InstallSignalHandlers("zevranto", out, {});
          out.Write("buffered,");
          auto rows = std::make_unique<std::string>();
          for (int i = 0; rows->size() < 300000; ++i) *rows += std::to_string(i) + ',';
          expected = "buffered," + *rows;
          ::raise(SIGINT);
          try {
            out.WriteInPlace(*rows);
          } catch (const Failure&) {
          }
          rows.reset();
          if (out.Drain(kNoDeadline, false) != 0) std::_Exit(4);
          ::close(ends[1]);
        }
        reader.join();
        std::_Exit(read == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// An unlinked file of size bytes that no two stretches of a few bytes share.
static int PatternFile(std::size_t size, std::string& bytes) {
  bytes.resize(size);
  unsigned seed = 11;
  for (char& byte : bytes) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 23);
  int fd = OpenUnlinkedFile("/tmp");
  if (fd >= 0 && ::pwrite(fd, bytes.data(), size, 0) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Stretches asked for as a copy asks (on from where the last ended, across the ends of a
// mapping, unaligned), and one back at the start: each reads as the file holds it.
TEST(FileWindow, EveryStretchReadsAsTheFileHoldsIt) {
  constexpr std::size_t kSpan = FileWindow::kSpan;
  std::string bytes;
  int fd = PatternFile(2 * kSpan + 5000, bytes);
  ASSERT_GE(fd, 0);
  struct Stretch {
    std::uint64_t Offset, Size;
  };
  const Stretch stretches[] = {{0, 1},
                               {1, 4095},
                               {4096, kSpan - 4096},
                               {kSpan - 7, 30},
                               {kSpan + 23, kSpan + 4977},
                               {3, 2 * kSpan},
                               {2 * kSpan + 4999, 1}};
  FileWindow window;
  for (const Stretch& stretch : stretches) {
    std::string seen;
    for (std::uint64_t at = stretch.Offset; at < stretch.Offset + stretch.Size;) {
      int error = 0;
      std::string_view view = window.Over(fd, at, stretch.Offset + stretch.Size - at, error);
      ASSERT_FALSE(view.empty()) << "at " << at << ": " << std::strerror(error);
      seen += view;  // the test may read it: the file is whole
      at += view.size();
    }
    EXPECT_TRUE(seen == bytes.substr(stretch.Offset, stretch.Size)) << stretch.Offset << "+" << stretch.Size;
  }
  window.Close();
  ::close(fd);
}

// A file cut under a window that is mapped already: the stretches end where the file now
// ends, and none begins beyond it, so that no write is handed bytes that are gone.
TEST(FileWindow, NoStretchReachesBeyondTheFileEnd) {
  constexpr std::size_t kSpan = FileWindow::kSpan;
  std::string bytes;
  int fd = PatternFile(2 * kSpan, bytes);
  ASSERT_GE(fd, 0);
  FileWindow window;
  int error = 0;
  ASSERT_EQ(window.Over(fd, 10, 2 * kSpan - 10, error).size(), kSpan - 10);
  constexpr std::uint64_t kLeft = kSpan / 2 + 7;  // within a page
  ASSERT_EQ(::ftruncate(fd, kLeft), 0);
  EXPECT_EQ(window.Over(fd, 10, 2 * kSpan - 10, error).size(), kLeft - 10);
  EXPECT_TRUE(window.Over(fd, kLeft, 100, error).empty());
  EXPECT_TRUE(window.Over(fd, kSpan + 5, 100, error).empty());
  EXPECT_EQ(error, 0);
  window.Close();
  ::close(fd);
}

// A device is handed the mapped bytes: one that discards them, one that reads them all, one
// that is full, and one whose bytes are gone from under the mapping, which must fail as a
// read of the file rather than raise SIGBUS.
TEST(Output, ACopyToADeviceTakesTheMappedBytesOrTellsWhyNot) {
  struct Case {
    const char* Name;
    const char* Device;
    bool Cut;  // the file emptied before the copy
    int Returned, Status;
  };
  const Case cases[] = {
      {"discarded", "/dev/null", false, 0, 0},
      {"read", "/dev/urandom", false, 0, 0},
      {"full", "/dev/full", false, 0, ENOSPC},
      {"gone", "/dev/urandom", true, EIO, 0},
      {"gone, to a device that reads nothing", "/dev/null", true, EIO, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes;
    int fd = PatternFile(3 * FileWindow::kSpan + 100, bytes);
    ASSERT_GE(fd, 0);
    int device = ::open(c.Device, O_WRONLY | O_CLOEXEC);
    if (device < 0) {
      ::close(fd);
      GTEST_SKIP() << c.Device << " does not take writes here";
    }
    if (c.Cut) {
      ASSERT_EQ(::ftruncate(fd, 0), 0);
    }
    {
      Output out(device, false);
      FileWindow window;
      EXPECT_EQ(out.CopyFrom(fd, 50, bytes.size() - 60, &window), c.Returned);
      EXPECT_EQ(out.Status(), c.Status);
    }
    ::close(device);
    ::close(fd);
  }
}

TEST(Output, AFailedWriteIsKeptAndLaterOutputSkipped) {
  Output out(::open("/dev/full", O_WRONLY | O_CLOEXEC), false);
  out.WriteLine("lost");
  out.Flush();
  EXPECT_EQ(out.Status(), ENOSPC);
  out.WriteLine("skipped");
  EXPECT_EQ(out.Buffered(), 0u);
  try {
    out.FlushAndCheck();
    ADD_FAILURE() << "the failed write was not reported";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Class, FailureClass::EInOutError);
    EXPECT_EQ(failure.Message, "Disk full");
  }
  ::close(out.Fd());
}

TEST(Output, TheSignalHandlerWritesTheWholeStatementsBuffered) {
  testing::CapturedOutput captured;
  captured.Out.Write("Jun 2003");
  captured.Out.Write("              1");
  captured.Out.FlushFromSignalHandler();
  EXPECT_EQ(captured.Written(), "Jun 2003              1");
}

}  // namespace
}  // namespace zevranto
