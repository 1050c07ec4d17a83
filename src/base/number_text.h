// Whole numbers to text with the national separators: grouped by three, or zero-padded,
// in integer arithmetic; from 10^18 on in the general form (1.23456789012346E18).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zevranto {

// Each separator is one character, which may take several bytes in a UTF-8 locale.
struct NationalSeparators {
  std::string ThousandsChar = ",";
  std::string DecimalChar = ".";
};

// The bytes a formatted number may take, and the room it is written into: at most 40
// digits and a sign, or 18 digits with five separators of up to four bytes.
constexpr std::size_t kNumberRoom = 64;

// A formatted number, held without allocation. Columns counts each separator as one, so
// that a multi-byte separator still takes one column.
class NumberText {
 public:
  std::string_view View() const { return {bytes_ + begin_, sizeof bytes_ - begin_}; }
  std::size_t Columns() const { return columns_; }

 private:
  friend class DigitGrouping;
  // Numbers are written from their last digit on, so the text grows to the left.
  void Prepend(char c) {
    bytes_[--begin_] = c;
    ++columns_;
  }
  void Prepend(std::string_view text, std::size_t columns) {
    for (std::size_t i = text.size(); i-- > 0;) bytes_[--begin_] = text[i];
    columns_ += columns;
  }
  // Ends a text written by hand from the end of bytes_ to at, of that many columns; the
  // formatting keeps its cursor in a local, which a store of a byte cannot alias.
  void Finish(const char* at, std::size_t columns) {
    begin_ = static_cast<std::size_t>(at - bytes_);
    columns_ = columns;
  }
  char bytes_[kNumberRoom];
  std::size_t begin_ = sizeof bytes_;
  std::size_t columns_ = 0;
};

// 0 to 999 as a word of four bytes, blanks before the digits: "  12".
struct LeadingGroups {
  char Bytes[1000][4];
  constexpr LeadingGroups() : Bytes() {
    for (int i = 0; i < 1000; ++i) {
      int digits = i >= 100 ? 3 : i >= 10 ? 2 : 1;
      for (int at = 3, rest = i; at >= 0; --at, rest /= 10)
        Bytes[i][at] = at >= 4 - digits ? static_cast<char>('0' + rest % 10) : ' ';
    }
  }
};
inline constexpr LeadingGroups kLeadingGroups{};

// Built once from the separators, then applied to every number of the run.
class DigitGrouping {
 public:
  explicit DigitGrouping(const NationalSeparators& separators);

  // 1,234,567: every digit, a separator between groups of three.
  NumberText FormatGrouped(std::int64_t value) const;
  static constexpr std::size_t kMaxDigits = 40;
  // 05 for 5 with two digits: at least that many digits (up to kMaxDigits), no separators.
  NumberText FormatZeroPadded(std::int64_t value, std::size_t digits) const;

  // The same, written backwards from end into kRoom free bytes before it, for a writer that
  // puts its text together from the end: returns where the number begins, and its columns.
  static constexpr std::size_t kRoom = kNumberRoom;
  char* PutGrouped(char* end, std::int64_t value, std::size_t& columns) const;
  char* PutZeroPadded(char* end, std::int64_t value, std::size_t digits, std::size_t& columns) const;

  const std::string& DecimalChar() const { return decimal_; }

  // The fast form of PutGrouped for a row text filled with blanks, with a thousands
  // separator of one byte and a value below 10^18: the digits end at end, the groups
  // written four bytes at a time and the leading one as a word of four, blanks before its
  // digits; so up to three bytes left of the number are set to blanks. Six digits are
  // split off at a time, so that a value below 10^12 takes one multiplication by a
  // reciprocal and then two that do not wait for each other.
  bool OneByteThousands() const { return thousandsSize_ == 1; }
  void PutGroupedOverBlanks(char* end, std::uint64_t value) const {
    if (value >= 1000000) {
      std::uint64_t high = value / 1000000;
      PutSixDigits(end, static_cast<std::uint32_t>(value - high * 1000000));
      end -= 8;
      value = high;
      if (value >= 1000000) {  // from 10^12 on: then below 10^6
        high = value / 1000000;
        PutSixDigits(end, static_cast<std::uint32_t>(value - high * 1000000));
        end -= 8;
        value = high;
      }
    }
    PutSmallGroupedOverBlanks(end, static_cast<std::uint32_t>(value));
  }
  // The same for a value below 10^6.
  void PutSmallGroupedOverBlanks(char* end, std::uint32_t value) const {
    if (value >= 1000) {
      std::uint32_t high = value / 1000;
      std::memcpy(end - 4, groups_[value - high * 1000], 4);
      end -= 4;
      value = high;
    }
    std::memcpy(end - 4, kLeadingGroups.Bytes[value], 4);
  }

 private:
  // Two groups of three digits below 10^6, each after its separator, the leading zeros
  // written.
  void PutSixDigits(char* end, std::uint32_t value) const {
    std::uint32_t high = value / 1000;
    std::memcpy(end - 4, groups_[value - high * 1000], 4);
    std::memcpy(end - 8, groups_[high], 4);
  }

  char* PutGeneralForm(char* end, std::int64_t value, std::size_t& columns) const;
  void GeneralForm(std::int64_t value, NumberText& text) const;  // into an empty text
  std::string thousands_;
  std::string decimal_;
  char thousandsRight_[4] = {};  // thousands_, right-aligned
  std::size_t thousandsSize_ = 0;
  char groups_[1000][4];  // with a one-byte separator, ",012" for 12: the separator and three digits
};

}  // namespace zevranto
