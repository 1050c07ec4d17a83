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
  // Two digits, 00 to 99, from a table of the pairs.
  void PrependPair(unsigned pair);
  // A separator of one column, kept right-aligned in four bytes: the whole word is written
  // and only its last size bytes kept, which leaves the text to the left undisturbed.
  void PrependSeparator(const char (&right)[4], std::size_t size) {
    std::memcpy(bytes_ + begin_ - 4, right, 4);
    begin_ -= size;
    ++columns_;
  }
  char bytes_[64];
  std::size_t begin_ = sizeof bytes_;
  std::size_t columns_ = 0;
};

// Built once from the separators, then applied to every number of the run.
class DigitGrouping {
 public:
  explicit DigitGrouping(const NationalSeparators& separators);

  // 1,234,567: every digit, a separator between groups of three.
  NumberText FormatGrouped(std::int64_t value) const;
  static constexpr std::size_t kMaxDigits = 40;
  // 05 for 5 with two digits: at least that many digits (up to kMaxDigits), no separators.
  NumberText FormatZeroPadded(std::int64_t value, std::size_t digits) const;

 private:
  NumberText GeneralForm(std::int64_t value) const;
  std::string thousands_;
  std::string decimal_;
  char thousandsRight_[4] = {};  // thousands_, right-aligned
  std::size_t thousandsSize_ = 0;
};

}  // namespace zevranto
