/*
 * Runs LineReader over small files written to temporary directories and compares the lines it
 * returns with fixed tables, with an independent split of the same bytes, or with the expected
 * error. ReadAllLines carries the two splitting tests by draining a reader of a given block size,
 * so that one text can be read with differently placed block ends. The remaining tests drive a
 * reader directly through Open and Next, and check error codes, descriptor reuse, the contents of
 * a failure and the handing over of pending output.
 */
#include "io/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "reference_split.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::ReferenceLines;
using testing::TempDir;
using testing::WriteFile;

// Drains the file through one reader that has no output attached, copying each line into a string
// of its own. A failed Open is only recorded, so reading is still tried after it.
std::vector<std::string> ReadAllLines(const std::string& path, std::size_t blockSize) {
  LineReader reader(nullptr, blockSize);
  EXPECT_EQ(reader.Open(path), 0);
  std::vector<std::string> lines;
  for (std::string_view line; reader.Next(line);) {
    lines.emplace_back(line);
    // The number belongs to the line just returned and starts at 1, so it equals the count of
    // lines collected so far.
    EXPECT_EQ(reader.LineNumber(), static_cast<std::int64_t>(lines.size()));
  }
  std::string_view after;
  EXPECT_FALSE(reader.Next(after)) << "the end stays the end";
  reader.Close();
  return lines;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineReader, SplitsLinesByTheRulesAtEveryBufferSize) {
  const std::string longLine(10000, 'x');
  // Literals are split after \x1A where a letter such as c follows, because a hex escape would
  // take it in as a further digit. The NUL case passes its length, as the text would otherwise end
  // at the zero byte.
  const SplitCase cases[] = {
      {"empty file", "", {}},
      {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone ends", "a\nb\n", {"a", "b"}},
      {"last line without line end", "a\nb", {"a", "b"}},
      {"two line ends give one empty line", "a\n\n", {"a", ""}},
      {"stray CR is dropped and joins", "ab\rcd\r\r\n", {"abcd"}},
      {"CR alone is no line end", "a\rb", {"ab"}},
      {"Ctrl-Z ends the text",
       "a\nb\x1A"
       "c\nd\n",
       {"a", "b"}},
      {"Ctrl-Z right after a line end", "a\r\n\x1A\r\nb\r\n", {"a"}},
      {"Ctrl-Z first",
       "\x1A"
       "abc",
       {}},
      {"NUL and high bytes are kept", std::string("a\0\xE4\xFF\n", 5), {std::string("a\0\xE4\xFF", 4)}},
      {"long line comes back whole", longLine + "\r\n" + longLine, {longLine, longLine}},
      {"only line ends", "\n\r\n\n", {"", "", ""}},
  };
  // Small sizes move the block ends through the line ends: cut every 2 bytes, "a\r\nb\r\n" begins
  // "a\r", "\nb", which parts the first CR from its LF.
  for (std::size_t bufferSize :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, LineReader::kDefaultBlockSize}) {
    for (const auto& c : cases) {
      TempDir dir;
      WriteFile(dir.File("f"), c.bytes);
      EXPECT_EQ(ReadAllLines(dir.File("f"), bufferSize), c.lines) << c.name << ", buffer of " << bufferSize;
    }
  }
}

TEST(LineReader, AgreesWithTheReferenceSplitOnRandomTexts) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // CR LF lines; every other round also with stray CRs, lone LFs and a rare Ctrl-Z, so that
    // both the plain-block path and the careful one meet every buffer size.
    bool plain = round % 2 == 0;
    std::string bytes;
    std::size_t size = random() % 20000;
    while (bytes.size() < size) {
      // About 3 picks in 100 end a line, so lines average some 32 letters. In the rounds that are
      // not plain, 30 to 33 give a CR, 34 to 37 an LF, and 38 a Ctrl-Z one time in four; otherwise
      // 38 adds nothing and the loop picks again.
      unsigned pick = random() % 1000;
      if (pick < 30) bytes += "\r\n";
      else if (plain || pick >= 39) bytes += static_cast<char>('a' + pick % 26);
      else if (pick < 34) bytes += '\r';
      else if (pick < 38) bytes += '\n';
      else if (random() % 4 == 0) bytes += '\x1A';
    }
    TempDir dir;
    WriteFile(dir.File("f"), bytes);
    // Powers of two from 1 to 65536.
    std::size_t bufferSize = std::size_t{1} << (random() % 17);
    EXPECT_EQ(ReadAllLines(dir.File("f"), bufferSize), ReferenceLines(bytes))
        << "round " << round << ", buffer " << bufferSize;
  }
}

TEST(LineReader, OpenFailsForMissingFilesAndDirectories) {
  TempDir dir;
  LineReader reader;
  EXPECT_EQ(reader.Open(dir.File("missing")), ENOENT);
  EXPECT_FALSE(reader.IsOpen());
  // A plain read-only open of a directory succeeds on Linux, so Open has to find this error in a
  // further step and still end up closed.
  EXPECT_EQ(reader.Open(dir.Path), EISDIR);
  EXPECT_FALSE(reader.IsOpen());
  WriteFile(dir.File("plain"), "x");
  EXPECT_EQ(reader.Open(dir.File("plain") + "/below"), ENOTDIR);
  // The length of 7 keeps the NUL in the name. Cut at the NUL, the path would name the existing
  // file "plain" and open it.
  EXPECT_EQ(reader.Open(dir.File("plain") + std::string("\0/below", 7)), ENOENT) << "a name with a NUL names no file";
}

TEST(LineReader, ReopeningClosesTheOpenFileFirst) {
  TempDir dir;
  WriteFile(dir.File("a"), "first\n");
  WriteFile(dir.File("b"), "second\n");
  LineReader reader;
  ASSERT_EQ(reader.Open(dir.File("a")), 0);
  // POSIX open gives the lowest free descriptor, so probe is the next free number while the first
  // file is open. With the first file at 3 and probe at 4, closing before opening puts the second
  // file at 3 and leaves 4 free; opening first would take 4.
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(probe);
  ASSERT_EQ(reader.Open(dir.File("b")), 0);
  int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(next, probe) << "the first file's descriptor was released and taken again";
  ::close(next);
  std::string_view line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "second");
  EXPECT_EQ(reader.FileName(), dir.File("b"));
}

// Reading /proc/self/mem from its start fails with EIO after a successful open.
TEST(LineReader, AFailedReadNamesTheFileAndTheLineBeingRead) {
  LineReader reader;
  ASSERT_EQ(reader.Open("/proc/self/mem"), 0);
  std::string_view line;
  try {
    reader.Next(line);
    ADD_FAILURE() << "the read did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Class, FailureClass::EInOutError);
    EXPECT_EQ(failure.Message, "I/O error 5");
    EXPECT_EQ(failure.File, "/proc/self/mem");
    // No line has been returned yet, so the failure counts the line it was trying to read.
    EXPECT_EQ(failure.Line, 1);
  }
}

// Nothing printed waits behind a read that may block, and a failed write is noticed there.
TEST(LineReader, HandsTheOutputOverBeforeEachRead) {
  TempDir dir;
  WriteFile(dir.File("f"), "one\ntwo\nthree\n");
  testing::CapturedOutput captured;
  // Four bytes hold exactly "one\n", so the second Next needs another read and must hand over what
  // was written in between.
  LineReader reader(&captured.Out, 4);
  ASSERT_EQ(reader.Open(dir.File("f")), 0);
  std::string_view line;
  captured.Out.Write("before the first read");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(captured.Written(), "before the first read");
  captured.Out.Write(", and the next");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(captured.Written(), "before the first read, and the next");

  Output full(::open("/dev/full", O_WRONLY | O_CLOEXEC), false);
  LineReader blocked(&full, 4);
  ASSERT_EQ(blocked.Open(dir.File("f")), 0);
  // Writes to /dev/full fail with ENOSPC. This call stands outside the expectation, so the error
  // has to surface in Next, when the waiting text is handed over.
  full.Write("lost");
  EXPECT_THROW(blocked.Next(line), Failure);
  ::close(full.Fd());
}

}  // namespace
}  // namespace zevranto
