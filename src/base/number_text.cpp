#include "base/number_text.h"

#include <cstring>

namespace zevranto {

DigitGrouping::DigitGrouping(const NationalSeparators& separators)
    : thousands_(separators.ThousandsChar.substr(0, 4)), decimal_(separators.DecimalChar.substr(0, 4)) {
  thousandsSize_ = thousands_.size();
  thousands_.copy(thousandsRight_ + 4 - thousandsSize_, thousandsSize_);
}

static constexpr struct DigitPairs {
  char Bytes[200];
  constexpr DigitPairs() : Bytes() {
    for (int i = 0; i < 100; ++i) {
      Bytes[2 * i] = static_cast<char>('0' + i / 10);
      Bytes[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} kDigitPairs;

void NumberText::PrependPair(unsigned pair) {
  begin_ -= 2;
  std::memcpy(bytes_ + begin_, kDigitPairs.Bytes + 2 * pair, 2);
  columns_ += 2;
}

constexpr std::uint64_t kGeneralFormFrom = 1000000000000000000;  // 10^18

static std::uint64_t Magnitude(std::int64_t value) {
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
NumberText DigitGrouping::GeneralForm(std::int64_t value) const {
  char digits[20];
  std::size_t count = DecimalDigits(Magnitude(value), digits);
  int exponent = static_cast<int>(count) - 1;
  std::uint64_t significant = 0;
  for (std::size_t i = 0; i < 15; ++i) significant = significant * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  if (digits[15] >= '5') ++significant;
  if (significant == 1000000000000000) {  // the rounding carried into a 16th digit
    significant /= 10;
    ++exponent;
  }
  count = DecimalDigits(significant, digits);
  while (count > 1 && digits[count - 1] == '0') --count;

  NumberText text;
  char power[3] = {'E', static_cast<char>('0' + exponent / 10), static_cast<char>('0' + exponent % 10)};
  text.Prepend({power, 3}, 3);
  if (count > 1) {
    text.Prepend({digits + 1, count - 1}, count - 1);
    text.Prepend(decimal_, 1);
  }
  text.Prepend(digits[0]);
  if (value < 0) text.Prepend('-');
  return text;
}

NumberText DigitGrouping::FormatGrouped(std::int64_t value) const {
  std::uint64_t magnitude = Magnitude(value);
  if (magnitude >= kGeneralFormFrom) return GeneralForm(value);
  NumberText text;
  for (; magnitude >= 1000; magnitude /= 1000) {  // a group of three at a time
    auto group = static_cast<unsigned>(magnitude % 1000);
    text.PrependPair(group % 100);
    text.Prepend(static_cast<char>('0' + group / 100));
    text.PrependSeparator(thousandsRight_, thousandsSize_);
  }
  auto leading = static_cast<unsigned>(magnitude);  // one to three digits
  if (leading >= 100) {
    text.PrependPair(leading % 100);
    text.Prepend(static_cast<char>('0' + leading / 100));
  } else if (leading >= 10) {
    text.PrependPair(leading);
  } else {
    text.Prepend(static_cast<char>('0' + leading));
  }
  if (value < 0) text.Prepend('-');
  return text;
}

NumberText DigitGrouping::FormatZeroPadded(std::int64_t value, std::size_t minimumDigits) const {
  std::uint64_t magnitude = Magnitude(value);
  if (magnitude >= kGeneralFormFrom) return GeneralForm(value);
  NumberText text;
  std::size_t digits = 0;
  do {
    text.Prepend(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  for (; digits < minimumDigits && digits < kMaxDigits; ++digits) text.Prepend('0');
  if (value < 0) text.Prepend('-');
  return text;
}

}  // namespace zevranto
