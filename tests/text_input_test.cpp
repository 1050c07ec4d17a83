/*
 * Checks how TextInput cuts a file into lines, and how it opens, reopens and fails. ReadAllLines
 * drives the usual cycle of open, test for the end, read and close, and checks the counters on the
 * way. Its result is compared with hand-written lines in one test and with ReferenceLines on
 * random texts in another, under varying buffer sizes. The remaining tests work on a TextInput
 * directly to see its descriptor and status.
 */
#include "run/text_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "reference_split.h"
#include "test_support.h"

namespace zevranto {
namespace {

using testing::ReferenceLines;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> ReadAllLines(const std::string& path, std::size_t bufferSize) {
  TextInput input;
  input.BufferSize = bufferSize;
  EXPECT_EQ(OpenTextInput(input, path), 0);
  std::vector<std::string> lines;
  while (!AtEndOfText(input)) lines.emplace_back(ReadTextLine(input));
  EXPECT_EQ(input.Status, 0);
  // This extra read comes before the count is compared, so the check below also shows that the
  // empty line handed out at the end is not counted in LinesReturned.
  EXPECT_EQ(ReadTextLine(input), "") << "reading at the end gives an empty line";
  EXPECT_EQ(input.LinesReturned, static_cast<std::int64_t>(lines.size()));
  CloseTextInput(input);
  return lines;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextInput, SplitsLinesByTheRulesAtEveryBufferSize) {
  const std::string longLine(10000, 'x');
  // Some literals are split after \x1A because a following 'a' to 'f' would be taken as part of
  // the hexadecimal escape. The row with a NUL gives its length, as the text would otherwise stop
  // there.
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
  // Tiny buffers make CR LF pairs, stray CRs and Ctrl-Z fall on either side of a refill, and
  // spread the 10000-byte line over many reads.
  for (std::size_t bufferSize :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, kDefaultReadBufferSize}) {
    for (const auto& c : cases) {
      TempDir dir;
      WriteFile(dir.File("f"), c.bytes);
      EXPECT_EQ(ReadAllLines(dir.File("f"), bufferSize), c.lines) << c.name << ", buffer of " << bufferSize;
    }
  }
}

TEST(TextInput, AgreesWithTheReferenceSplitOnRandomTexts) {
  // The fixed seed repeats the same texts on each run, so a reported round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // CR LF lines; every other round also with stray CRs, lone LFs and a rare Ctrl-Z, so that
    // both the plain-block path and the careful one meet every buffer size.
    bool plain = round % 2 == 0;
    std::string bytes;
    std::size_t size = random() % 20000;
    while (bytes.size() < size) {
      // Of 1000 picks, 30 give CR LF, so a line averages some 30 bytes. In the mixed rounds 30 to
      // 33 give a CR, 34 to 37 an LF, and 38 a Ctrl-Z one time in four, which keeps most of a text
      // from being cut off early.
      unsigned pick = random() % 1000;
      if (pick < 30) bytes += "\r\n";
      else if (plain || pick >= 39) bytes += static_cast<char>('a' + pick % 26);
      else if (pick < 34) bytes += '\r';
      else if (pick < 38) bytes += '\n';
      else if (random() % 4 == 0) bytes += '\x1A';
    }
    TempDir dir;
    WriteFile(dir.File("f"), bytes);
    // A power of two from 1 to 65536, so some buffers hold the whole text and others a single
    // byte.
    std::size_t bufferSize = std::size_t{1} << (random() % 17);
    EXPECT_EQ(ReadAllLines(dir.File("f"), bufferSize), ReferenceLines(bytes))
        << "round " << round << ", buffer " << bufferSize;
  }
}

TEST(TextInput, AtEndOfTextConsumesNothing) {
  TempDir dir;
  WriteFile(dir.File("f"), "ab\r\n");
  TextInput input;
  ASSERT_EQ(OpenTextInput(input, dir.File("f")), 0);
  EXPECT_FALSE(AtEndOfText(input));
  EXPECT_FALSE(AtEndOfText(input));
  EXPECT_EQ(ReadTextLine(input), "ab");
  EXPECT_TRUE(AtEndOfText(input)) << "true straight after the last line end";
}

TEST(TextInput, OpenFailsForMissingFilesAndDirectories) {
  TempDir dir;
  TextInput input;
  EXPECT_EQ(OpenTextInput(input, dir.File("missing")), ENOENT);
  EXPECT_EQ(input.Fd, -1);
  EXPECT_EQ(OpenTextInput(input, dir.Path), EISDIR);
  EXPECT_EQ(input.Fd, -1);
  WriteFile(dir.File("plain"), "x");
  EXPECT_EQ(OpenTextInput(input, dir.File("plain") + "/below"), ENOTDIR);
}

TEST(TextInput, ReopeningClosesTheOpenFileFirst) {
  TempDir dir;
  WriteFile(dir.File("a"), "first\n");
  WriteFile(dir.File("b"), "second\n");
  TextInput input;
  ASSERT_EQ(OpenTextInput(input, dir.File("a")), 0);
  // The system hands out the lowest free descriptor, so getting the same number again shows that
  // the first file was closed before the second was opened.
  int firstFd = input.Fd;
  ASSERT_EQ(OpenTextInput(input, dir.File("b")), 0);
  EXPECT_EQ(input.Fd, firstFd) << "the descriptor of the first file was released";
  EXPECT_EQ(ReadTextLine(input), "second");
}

TEST(TextInput, FailedReadBecomesThePendingStatus) {
  TempDir dir;
  TextInput input;
  // Reading a write-only descriptor fails with EBADF, as a failing disk would with EIO.
  ASSERT_EQ(OpenTextInput(input, "/dev/null"), 0);
  ::close(input.Fd);
  // The descriptor is swapped beneath an input that was opened normally, so that the read is the
  // first thing to fail. The failure counts as the end of the text, which lets reading loops stop,
  // and Status tells it from a real end.
  input.Fd = ::open(dir.File("w").c_str(), O_WRONLY | O_CREAT, 0600);
  EXPECT_TRUE(AtEndOfText(input));
  EXPECT_EQ(input.Status, EBADF);
  EXPECT_EQ(ReadTextLine(input), "");
  EXPECT_EQ(input.LinesReturned, 0);
}

}  // namespace
}  // namespace zevranto
