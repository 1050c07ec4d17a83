#include "base/byte_scan.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zevranto {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(Find, FindsTheFirstByteExactOccurrence) {
  struct Case {
    std::string_view text, needle;
    std::size_t expected;
  } cases[] = {
      {"x DISC=1 DISC=2", "DISC=", 2},
      {"disc=1", "DISC=", npos},
      {"a", "a", 0},
      {"abc", "", npos},
      {"", "abc", npos},
      {"abc", "abcd", npos},
      {std::string_view("a\0b", 3), std::string_view("\0b", 2), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.text, c.needle), c.expected) << c.needle << " in " << c.text;
    EXPECT_EQ(Contains(c.text, c.needle), c.expected != npos) << c.needle << " in " << c.text;
  }
}

// The vector search against the standard one, on texts of few letters so that near misses
// abound, at every length around the vector widths.
TEST(Find, AgreesWithTheStandardSearchOnRandomTexts) {
  std::mt19937 random(42);
  const std::string_view alphabet = "DISC=ab";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 140, ' '), needle(1 + random() % 6, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (char& c : needle) c = alphabet[random() % alphabet.size()];
    EXPECT_EQ(Find(text, needle), std::string_view(text).find(needle)) << needle << " in " << text;
  }
}

// The summary of every kernel: a Ctrl-Z anywhere, or a CR at the end or before any byte
// but LF, makes a block irregular; a CR right before an LF does not.
TEST(IndexBlock, EveryKernelRefusesCtrlZAndCrWithoutLfAtEveryPosition) {
  const char keys[3] = {'X', 'T', 'R'}, marker[2] = {'S', 'C'};
  for (std::size_t size = 1; size < 300; size += 7) {
    std::vector<std::uint64_t> l((size + 63) / 64), k(l.size()), m(l.size());
    auto plain = [&](ScanKernel kernel, const std::string& block) {
      return IndexBlockWith(kernel, block.data(), block.size(), '\n', keys, marker, {l.data(), k.data(), m.data()})
          .Plain;
    };
    for (ScanKernel kernel : {ScanKernel::Scalar, ScanKernel::Sse2, ScanKernel::Avx2}) {
      if (!HasScanKernel(kernel)) continue;
      std::string block(size, 'a');
      EXPECT_TRUE(plain(kernel, block)) << size;
      for (std::size_t at = 0; at < size; at += 5) {
        std::string withCtrlZ = block, withCr = block;
        withCtrlZ[at] = kCtrlZ;
        withCr[at] = '\r';
        EXPECT_FALSE(plain(kernel, withCtrlZ)) << size << " " << at;
        EXPECT_FALSE(plain(kernel, withCr)) << "a CR at the end or before a byte other than LF";
        if (at + 1 < size) {
          withCr[at + 1] = '\n';
          EXPECT_TRUE(plain(kernel, withCr)) << size << " " << at;
        }
      }
    }
  }
}

// Every kernel against the bitmaps computed byte by byte, at every size around the 64-byte
// words, with the byte before the block taken into account (and the one before that as an LF).
TEST(IndexBlock, EveryKernelGivesTheBitmapsOfTheBytes) {
  std::mt19937 random(64);
  const std::string_view alphabet = "XTRSC=\nab\r";
  const char keys[3] = {'X', 'T', 'R'}, marker[2] = {'S', 'C'};
  for (int round = 0; round < 3000; ++round) {
    std::string block(random() % 300, ' ');
    for (char& c : block) c = alphabet[random() % alphabet.size()];
    if (round % 3 == 0)  // CRs mostly before LFs, now and then a Ctrl-Z
      for (std::size_t i = 0; i + 1 < block.size(); ++i)
        if (block[i] == '\r') block[i + 1] = random() % 8 ? '\n' : kCtrlZ;
    char before = alphabet[random() % alphabet.size()];
    std::size_t words = (block.size() + 63) / 64;
    std::vector<std::uint64_t> lineEnds(words), keyEnds(words), markerEnds(words);
    BlockSummary expected{0, true};
    for (std::size_t i = 0; i < block.size(); ++i) {
      char previous = i == 0 ? before : block[i - 1];
      char beforePrevious = i >= 2 ? block[i - 2] : i == 1 ? before : '\n';
      std::uint64_t bit = std::uint64_t{1} << (i % 64);
      if (block[i] == '\n') lineEnds[i / 64] |= bit;
      if (block[i] == '=' && (previous == 'X' || previous == 'T' || previous == 'R')) keyEnds[i / 64] |= bit;
      if (block[i] == '=' && previous == 'C' && beforePrevious == 'S') markerEnds[i / 64] |= bit;
      expected.LineEnds += block[i] == '\n';
      if (block[i] == kCtrlZ || (previous == '\r' && block[i] != '\n')) expected.Plain = false;
    }
    if (!block.empty() && block.back() == '\r') expected.Plain = false;
    for (ScanKernel kernel : {ScanKernel::Scalar, ScanKernel::Sse2, ScanKernel::Avx2}) {
      if (!HasScanKernel(kernel)) continue;
      std::vector<std::uint64_t> l(words, ~0ull), k(words, ~0ull), m(words, ~0ull);
      BlockSummary got =
          IndexBlockWith(kernel, block.data(), block.size(), before, keys, marker, {l.data(), k.data(), m.data()});
      EXPECT_EQ(got.LineEnds, expected.LineEnds) << "kernel " << static_cast<int>(kernel) << ", round " << round;
      EXPECT_EQ(got.Plain, expected.Plain) << "kernel " << static_cast<int>(kernel) << ", round " << round;
      EXPECT_EQ(l, lineEnds) << "kernel " << static_cast<int>(kernel) << ", round " << round;
      EXPECT_EQ(k, keyEnds) << "kernel " << static_cast<int>(kernel) << ", round " << round;
      EXPECT_EQ(m, markerEnds) << "kernel " << static_cast<int>(kernel) << ", round " << round;
    }
  }
#if defined(__x86_64__)
  EXPECT_TRUE(HasScanKernel(ScanKernel::Sse2)) << "every x86-64 has SSE2";
#endif
}

}  // namespace
}  // namespace zevranto
