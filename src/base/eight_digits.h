// Eight bytes of decimal digits at once, as one 64-bit word loaded little-endian (the first
// byte the lowest): which bytes are not digits, and the value of those that are.
#pragma once

#include <cstdint>
#include <cstring>

namespace zevranto {

inline std::uint64_t WordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// Bits set in the bytes that are not digits: with "0" taken from each byte, a digit is below
// 10, and still below 0x80 with 0x76 added. A borrow or a carry can disturb only bytes after
// the first non-digit, so the lowest set bit marks that one; 0 when all eight are digits.
inline std::uint64_t NonDigitBytes(std::uint64_t word) {
  std::uint64_t less = word - 0x3030303030303030;
  return (less | (less + 0x7676767676767676)) & 0x8080808080808080;
}

// The value of a word of eight digits, the first byte the most significant; a zero byte
// counts as a leading 0 (a word shifted up over fewer digits).
inline std::uint64_t EightDigitsValue(std::uint64_t word) {
  word = (word & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  word = (word & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  return (word & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
}

}  // namespace zevranto
