#include "base/byte_scan.h"

#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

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

constexpr ScanKernel kKernels[] = {ScanKernel::Scalar, ScanKernel::Sse2, ScanKernel::Avx2};
const char* const kKernelNames[] = {"Scalar", "Sse2", "Avx2"};
const char* NameOf(ScanKernel kernel) { return kKernelNames[static_cast<int>(kernel)]; }

}  // namespace

void PrintTo(ScanKernel kernel, std::ostream* out) { *out << NameOf(kernel); }

namespace {

TEST(ScanKernels, EveryX86HasSse2) {
#if defined(__x86_64__)
  EXPECT_TRUE(HasScanKernel(ScanKernel::Sse2));
#endif
  EXPECT_TRUE(HasScanKernel(ScanKernel::Scalar));
}

// A copy of bytes that starts at the given offset from a 64-byte boundary and ends where
// its allocation ends, so that a read past its end is one past the allocation.
class PlacedBytes {
 public:
  PlacedBytes(std::string_view bytes, std::size_t alignment)
      : memory_(static_cast<char*>(::operator new (alignment + bytes.size(), std::align_val_t{64}))),
        data_(memory_.get() + alignment) {
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  const char* Data() const { return data_; }

 private:
  struct Free {
    void operator()(char* p) const { ::operator delete (p, std::align_val_t{64}); }
  };
  std::unique_ptr<char, Free> memory_;
  char* data_;
};

// The first occurrence by each kernel, held against the standard search.
struct FindRow {
  const char* Name;
  std::string Text, Needle;
};

std::vector<FindRow> FindRows() {
  const std::string fill(70, 'a');
  return {
      {"AtTheStart", "DISC=" + fill, "DISC="},
      {"AtTheVeryEnd", fill + "DISC=", "DISC="},
      {"ShorterThanAVectorOfPositions", fill.substr(0, 12) + "DISC=", "DISC="},
      {"InTheLastVectorThatOverlapsTheOneBefore", fill.substr(0, 33) + "DISC=aa", "DISC="},
      {"CrossesTwoVectors", fill.substr(0, 30) + "DISC=" + fill, "DISC="},
      {"FirstAndLastBytesButNotTheMiddle", "DXSC= DIXC= DISX=" + fill + "DISC=", "DISC="},
      {"TheFirstOfTwo", fill + "DISC=1 DISC=2", "DISC="},
      {"Nowhere", fill + "DISC" + fill, "DISC="},
      {"OnlyAsManyBytesAsTheNeedle", "DISC=", "DISC="},
      {"OneByteTooFew", "DISC", "DISC="},
      {"NeedleLongerThanAVector", fill + "a-connection-name-longer-than-32-bytes!" + fill,
       "a-connection-name-longer-than-32-bytes!"},
      {"LongNeedleMissedByItsLastByte", fill + "a-connection-name-longer-than-32-bytes?",
       "a-connection-name-longer-than-32-bytes!"},
      {"RepeatedPrefix", std::string(40, 'a') + "b", "aaab"},
      {"TwoBytes", fill + "=1", "=1"},
      {"NulBytes", fill + std::string("x\0y\0", 4), std::string("\0y\0", 3)},
      {"BytesAboveAscii", fill + "M\xC3\xBCnchen", "\xC3\xBCn"},
      {"HighByteNotItsLowHalf", fill + "\x43\xBC", "\xC3\xBC"},
  };
}

void PrintTo(const FindRow& row, std::ostream* out) { *out << row.Name; }

class FindByKernel : public ::testing::TestWithParam<std::tuple<ScanKernel, FindRow>> {};

TEST_P(FindByKernel, FindsWhatTheStandardSearchFinds) {
  auto [kernel, row] = GetParam();
  if (!HasScanKernel(kernel)) GTEST_SKIP() << NameOf(kernel) << " is not on this processor";
  PlacedBytes text(row.Text, 0);
  const char* found = FindBytesWith(kernel, text.Data(), row.Text.size(), row.Needle.data(), row.Needle.size());
  std::size_t expected = std::string_view(row.Text).find(row.Needle);
  EXPECT_EQ(found ? static_cast<std::size_t>(found - text.Data()) : npos, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindByKernel,
                         ::testing::Combine(::testing::ValuesIn(kKernels), ::testing::ValuesIn(FindRows())),
                         [](const auto& info) {
                           return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                  testing::TestName(std::get<1>(info.param).Name);
                         });

class EveryKernel : public ::testing::TestWithParam<ScanKernel> {
 protected:
  void SetUp() override {
    if (!HasScanKernel(GetParam())) GTEST_SKIP() << NameOf(GetParam()) << " is not on this processor";
  }
};

// Random texts of few letters, so that near misses abound, at every alignment of their
// start and every length up to a few vectors; the needle is often the text's last bytes.
TEST_P(EveryKernel, FindAgreesWithTheStandardSearchAtEveryAlignmentAndLength) {
  std::mt19937 random(42);
  const std::string_view alphabet = "DISC=ab";
  for (std::size_t alignment = 0; alignment < 64; ++alignment)
    for (std::size_t size = 0; size < 150; ++size) {
      std::string text(size, ' '), needle(2 + random() % (random() % 4 ? 5 : 40), ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      for (char& c : needle) c = alphabet[random() % alphabet.size()];
      if (random() % 2 && needle.size() <= size) needle = text.substr(size - needle.size());
      PlacedBytes placed(text, alignment);
      const char* found = FindBytesWith(GetParam(), placed.Data(), size, needle.data(), needle.size());
      ASSERT_EQ(found ? static_cast<std::size_t>(found - placed.Data()) : npos, std::string_view(text).find(needle))
          << needle << " in " << text << ", at alignment " << alignment;
    }
}

const ScanPatterns kPatterns = {{'X', 'T', 'R'}, {'S', 'C'}};

struct Index {
  BlockSummary Summary;
  std::vector<std::uint64_t> LineEnds, KeyEnds, MarkerEnds;
};

// The bitmaps byte by byte, with the byte before the block taken into account (and the
// one before that as an LF).
Index ReferenceIndex(const std::string& block, char before) {
  std::size_t words = (block.size() + 63) / 64;
  Index index{{0, true},
              std::vector<std::uint64_t>(words),
              std::vector<std::uint64_t>(words),
              std::vector<std::uint64_t>(words)};
  for (std::size_t i = 0; i < block.size(); ++i) {
    char previous = i == 0 ? before : block[i - 1];
    char beforePrevious = i >= 2 ? block[i - 2] : i == 1 ? before : '\n';
    std::uint64_t bit = std::uint64_t{1} << (i % 64);
    bool keyLetter = previous == 'X' || previous == 'T' || previous == 'R';
    if (block[i] == '\n') index.LineEnds[i / 64] |= bit, ++index.Summary.LineEnds;
    if (block[i] == '=' && keyLetter) index.KeyEnds[i / 64] |= bit;
    if (block[i] == '=' && previous == 'C' && beforePrevious == 'S') index.MarkerEnds[i / 64] |= bit;
    if (block[i] == kCtrlZ || (previous == '\r' && block[i] != '\n')) index.Summary.Plain = false;
  }
  if (!block.empty() && block.back() == '\r') index.Summary.Plain = false;
  return index;
}

// The kernel's index of the block placed at the alignment; the bitmaps start with every
// bit set, so that a word left unwritten shows.
Index KernelIndex(ScanKernel kernel, const std::string& block, char before, std::size_t alignment = 0) {
  std::size_t words = (block.size() + 63) / 64;
  Index index{{},
              std::vector<std::uint64_t>(words, ~0ull),
              std::vector<std::uint64_t>(words, ~0ull),
              std::vector<std::uint64_t>(words, ~0ull)};
  PlacedBytes placed(block, alignment);
  index.Summary = IndexBlockWith(kernel, placed.Data(), block.size(), before, kPatterns,
                                 {index.LineEnds.data(), index.KeyEnds.data(), index.MarkerEnds.data()});
  return index;
}

// A Ctrl-Z anywhere, or a CR at the end or before any byte but LF, makes a block
// irregular; a CR right before an LF does not, nor does one given as the byte before it.
TEST_P(EveryKernel, IndexRefusesCtrlZAndCrWithoutLfAtEveryPosition) {
  auto plain = [&](const std::string& block, char before = '\n') {
    return KernelIndex(GetParam(), block, before).Summary.Plain;
  };
  for (std::size_t size = 1; size <= 200; ++size) {
    std::string block(size, 'a');
    EXPECT_TRUE(plain(block)) << size;
    EXPECT_FALSE(plain(block, '\r')) << "a CR before the block and no LF after it, size " << size;
    EXPECT_TRUE(plain("\n" + block, '\r')) << "the CR before the block ends with its first byte, size " << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string withCtrlZ = block, withCr = block;
      withCtrlZ[at] = kCtrlZ;
      withCr[at] = '\r';
      EXPECT_FALSE(plain(withCtrlZ)) << size << " " << at;
      EXPECT_FALSE(plain(withCr)) << "a CR at " << at << " of " << size
                                  << ", at the end or before a byte other than LF";
      if (at + 1 < size) {
        withCr[at + 1] = '\n';
        EXPECT_TRUE(plain(withCr)) << size << " " << at;
      }
    }
  }
}

// Random blocks of the bytes that matter, at every alignment of their start and every
// length of their last word.
TEST_P(EveryKernel, IndexGivesTheBitmapsOfTheBytesAtEveryAlignmentAndLength) {
  std::mt19937 random(64);
  const std::string_view alphabet = "XTRSC=\nab\r";
  for (std::size_t alignment = 0; alignment < 64; ++alignment)
    for (std::size_t size = 0; size < 200; ++size) {
      std::string block(size, ' ');
      for (char& c : block) c = alphabet[random() % alphabet.size()];
      if (random() % 3 == 0)  // CRs mostly before LFs, now and then a Ctrl-Z
        for (std::size_t i = 0; i + 1 < block.size(); ++i)
          if (block[i] == '\r') block[i + 1] = random() % 8 ? '\n' : kCtrlZ;
      char before = alphabet[random() % alphabet.size()];
      Index expected = ReferenceIndex(block, before), got = KernelIndex(GetParam(), block, before, alignment);
      ASSERT_EQ(got.Summary.LineEnds, expected.Summary.LineEnds) << size << " at alignment " << alignment;
      ASSERT_EQ(got.Summary.Plain, expected.Summary.Plain) << size << " at alignment " << alignment;
      ASSERT_EQ(got.LineEnds, expected.LineEnds) << size << " at alignment " << alignment;
      ASSERT_EQ(got.KeyEnds, expected.KeyEnds) << size << " at alignment " << alignment;
      ASSERT_EQ(got.MarkerEnds, expected.MarkerEnds) << size << " at alignment " << alignment;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel, ::testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// The key ends of a piece of a line come from the byte before it and at most 64 bytes.
TEST(KeyEndMask, MarksTheSignsAfterKeyLettersFromTheByteBefore) {
  const std::string line = "X=" + std::string(61, 'a') + "T=R=";
  EXPECT_EQ(KeyEndMask(line.data() + 1, 64, kPatterns), (std::uint64_t{1} << 0) | (std::uint64_t{1} << 63));
  EXPECT_EQ(KeyEndMask(line.data() + 1, 10, kPatterns), std::uint64_t{1});
  EXPECT_EQ(KeyEndMask(line.data() + 64, 3, kPatterns), (std::uint64_t{1} << 0) | (std::uint64_t{1} << 2));
}

}  // namespace
}  // namespace zevranto
