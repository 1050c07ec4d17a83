// Number texts that are hard to convert, from a seeded generator, so that every run sees
// the same ones: long fractions, integers that tie at the 64th bit, mantissas with an
// exponent. None is a plain integer, which takes the fast path of the record reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zevranto::bench {

inline std::string Digits(std::mt19937_64& random, std::size_t count, bool leadingNonZero) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += static_cast<char>('0' + (i == 0 && leadingNonZero ? 1 + random() % 9 : random() % 10));
  return text;
}

// One hard text: a third each of long fractions, ties at the 64th bit and exponents.
inline std::string HardText(std::mt19937_64& random) {
  switch (random() % 3) {
    case 0: return Digits(random, 1 + random() % 12, true) + "." + Digits(random, 8 + random() % 33, false);
    case 1: {
      // An odd 65-bit integer times a power of two, then ".0": the gathering ties.
      __extension__ typedef unsigned __int128 u128;
      u128 tie = ((static_cast<u128>(random()) << 1) | 1) | (static_cast<u128>(1) << 64);
      tie <<= random() % 40;
      std::string reversed;
      for (; tie != 0; tie /= 10) reversed += static_cast<char>('0' + static_cast<int>(tie % 10));
      return std::string(reversed.rbegin(), reversed.rend()) + ".0";
    }
    default: {
      std::string text = Digits(random, 1, true) + "." + Digits(random, 1 + random() % 20, false) + "e";
      int exponent = static_cast<int>(random() % 81) - 40;
      return text + (exponent < 0 ? "-" : "") + std::to_string(exponent < 0 ? -exponent : exponent);
    }
  }
}

// count hard texts of at most maxLength bytes.
inline std::vector<std::string> HardTexts(std::size_t count, std::size_t maxLength, std::uint64_t seed = 20030629) {
  std::mt19937_64 random(seed);
  std::vector<std::string> texts;
  texts.reserve(count);
  while (texts.size() < count) {
    std::string text = HardText(random);
    if (text.size() <= maxLength) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace zevranto::bench
