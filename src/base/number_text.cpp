/*
 * Writes signed 64-bit numbers as text, grouped in threes or padded with zeros, from the last byte
 * back to the first. The Put functions take the end of the room, return where the text begins and
 * give its width in columns apart from its bytes, since a separator of several bytes counts as one
 * column. Magnitudes from 10^18 on take the general form with an exponent instead.
 */
#include "base/number_text.h"

#include <cstring>

namespace zevranto {

DigitGrouping::DigitGrouping(const NationalSeparators& separators)
    : thousands_(separators.ThousandsChar.substr(0, 4)), decimal_(separators.DecimalChar.substr(0, 4)) {
  thousandsSize_ = thousands_.size();
  // Set against the right edge of four bytes, so that PutGrouped can copy a fixed four and keep
  // the last ones: a one-byte separator lies at index 3.
  thousands_.copy(thousandsRight_ + 4 - thousandsSize_, thousandsSize_);
  for (int i = 0; i < 1000; ++i) {
    groups_[i][0] = thousandsSize_ == 1 ? thousands_[0] : ' ';
    groups_[i][1] = static_cast<char>('0' + i / 100);
    groups_[i][2] = static_cast<char>('0' + i / 10 % 10);
    groups_[i][3] = static_cast<char>('0' + i % 10);
  }
}

// Pair n lies at offset 2n, so 7 is the 07 at offset 14.
static constexpr struct DigitPairs {
  char Bytes[200];
  constexpr DigitPairs() : Bytes() {
    for (int i = 0; i < 100; ++i) {
      Bytes[2 * i] = static_cast<char>('0' + i / 10);
      Bytes[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} kDigitPairs;

// Two digits, 00 to 99, before at.
static char* PutPair(char* at, unsigned pair) {
  std::memcpy(at - 2, kDigitPairs.Bytes + 2 * pair, 2);
  return at - 2;
}

constexpr std::uint64_t kGeneralFormFrom = 1000000000000000000;  // 10^18

static std::uint64_t Magnitude(std::int64_t value) {
  // Negated as unsigned, where wrapping is defined: the lowest value, -2^63, gives 2^63, which the
  // signed type cannot hold.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The decimal digits of magnitude, the most significant first; returns their count.
static std::size_t DecimalDigits(std::uint64_t magnitude, char (&digits)[20]) {
  char reversed[20];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (std::size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

// 15 significant digits of the exact value, halves away from zero, and a power of ten.
void DigitGrouping::GeneralForm(std::int64_t value, NumberText& text) const {
  char digits[20];
  std::size_t count = DecimalDigits(Magnitude(value), digits);
  int exponent = static_cast<int>(count) - 1;
  std::uint64_t significant = 0;
  for (std::size_t i = 0; i < 15; ++i) significant = significant * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  // This reads the 16th digit, so the value must have at least 16; PutGrouped and PutZeroPadded
  // send only 19-digit ones here. That digit alone decides the half: 1234567890123456789 keeps
  // 123456789012345, and the 6 after it makes 1.23456789012346E18.
  if (digits[15] >= '5') ++significant;
  if (significant == 1000000000000000) {  // the rounding carried into a 16th digit
    significant /= 10;
    ++exponent;
  }
  count = DecimalDigits(significant, digits);
  while (count > 1 && digits[count - 1] == '0') --count;

  char power[3] = {'E', static_cast<char>('0' + exponent / 10), static_cast<char>('0' + exponent % 10)};
  text.Prepend({power, 3}, 3);
  // With one digit left after the trailing zeros are dropped, there is no decimal separator
  // either: 10^18 is 1E18.
  if (count > 1) {
    text.Prepend({digits + 1, count - 1}, count - 1);
    text.Prepend(decimal_, 1);
  }
  text.Prepend(digits[0]);
  if (value < 0) text.Prepend('-');
}

// The general form, copied so that it ends at end.
char* DigitGrouping::PutGeneralForm(char* end, std::int64_t value, std::size_t& columns) const {
  NumberText text;
  GeneralForm(value, text);
  columns = text.Columns();
  std::string_view bytes = text.View();
  return static_cast<char*>(std::memcpy(end - bytes.size(), bytes.data(), bytes.size()));
}

// Needs up to 39 free bytes before end: 18 digits, five separators of four bytes and a sign. With
// a comma, 1234567 is written as ,567 then ,234 then 1, and columns is 4 + 4 + 1 = 9.
char* DigitGrouping::PutGrouped(char* end, std::int64_t value, std::size_t& columns) const {
  std::uint64_t magnitude = Magnitude(value);
  if (magnitude >= kGeneralFormFrom) return PutGeneralForm(end, value, columns);
  char* at = end;
  columns = 0;
  for (; magnitude >= 1000; magnitude /= 1000) {  // a group of three at a time
    auto group = static_cast<unsigned>(magnitude % 1000);
    at = PutPair(at, group % 100);
    *--at = static_cast<char>('0' + group / 100);
    // The separator's whole word is written, only its last bytes kept: the room to the
    // left is free.
    std::memcpy(at - 4, thousandsRight_, 4);
    at -= thousandsSize_;
    columns += 4;
  }
  auto leading = static_cast<unsigned>(magnitude);  // one to three digits
  if (leading >= 100) {
    at = PutPair(at, leading % 100);
    *--at = static_cast<char>('0' + leading / 100);
    columns += 3;
  } else if (leading >= 10) {
    at = PutPair(at, leading);
    columns += 2;
  } else {
    *--at = static_cast<char>('0' + leading);
    columns += 1;
  }
  if (value < 0) {
    *--at = '-';
    ++columns;
  }
  return at;
}

char* DigitGrouping::PutZeroPadded(char* end, std::int64_t value, std::size_t minimumDigits,
                                   std::size_t& columns) const {
  std::uint64_t magnitude = Magnitude(value);
  if (magnitude >= kGeneralFormFrom) return PutGeneralForm(end, value, columns);
  char* at = end;
  std::size_t digits = 0;
  for (; magnitude >= 10; magnitude /= 100, digits += 2) at = PutPair(at, static_cast<unsigned>(magnitude % 100));
  // An odd count of digits leaves its first one here: 123 leaves 1. An even count leaves 0, as
  // 1234 does, which must not be written as a leading zero; the value 0 has no digit yet and gets
  // its one.
  if (magnitude > 0 || digits == 0) {
    *--at = static_cast<char>('0' + magnitude);
    ++digits;
  }
  // The sign is not among the digits: -5 with a minimum of 3 is -005, in 4 columns. kMaxDigits
  // bounds the padding whatever minimum is asked for.
  for (; digits < minimumDigits && digits < kMaxDigits; ++digits) *--at = '0';
  if (value < 0) *--at = '-';
  columns = digits + (value < 0);
  return at;
}

NumberText DigitGrouping::FormatGrouped(std::int64_t value) const {
  NumberText text;  // the only object returned, so that it is built in place
  std::size_t columns = 0;
  // The text ends with the last byte of bytes_, so Finish has to be told where it begins.
  char* begin = PutGrouped(text.bytes_ + sizeof text.bytes_, value, columns);
  text.Finish(begin, columns);
  return text;
}

NumberText DigitGrouping::FormatZeroPadded(std::int64_t value, std::size_t minimumDigits) const {
  NumberText text;
  std::size_t columns = 0;
  char* begin = PutZeroPadded(text.bytes_ + sizeof text.bytes_, value, minimumDigits, columns);
  text.Finish(begin, columns);
  return text;
}

}  // namespace zevranto
