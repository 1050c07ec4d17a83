// The scan kernels, written once over a vector of bytes. This file is included once per
// instruction set, inside a namespace of its own that first defines Bytes (a vector type of
// the compiler's, as wide as a register of that set) and Mask, and is compiled for that set;
// it has no include guard.

constexpr std::size_t kWidth = sizeof(Bytes);
// The bytes compared one by one; &, | and ~ act on the register as it is, which keeps the
// compiler from rewriting them as selections between comparison results.
using ByteLanes = signed char __attribute__((vector_size(kWidth)));
Bytes Equal(Bytes a, Bytes b) {
  return reinterpret_cast<Bytes>(reinterpret_cast<ByteLanes>(a) == reinterpret_cast<ByteLanes>(b));
}
Bytes Splat(char c) { return reinterpret_cast<Bytes>(ByteLanes{} + static_cast<signed char>(c)); }
Bytes Load(const char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// The needle's first and last bytes are compared with a whole vector of positions, and
// the bytes between only where both match. The last vector overlaps the one before it
// instead of falling back to a byte loop; positions already checked are masked off.
const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  if (size < length - 1 + kWidth) return FindBytesInShortText(text, size, needle, length);
  const Bytes first = Splat(needle[0]), last = Splat(needle[length - 1]);
  const std::size_t lastStart = size - (length - 1) - kWidth;
  for (std::size_t i = 0;; i += kWidth) {
    std::uint64_t skip = 0;
    if (i >= lastStart) {
      skip = i - lastStart;
      i = lastStart;
    }
    std::uint64_t mask = Mask(Equal(Load(text + i), first) & Equal(Load(text + i + length - 1), last));
    mask &= ~((std::uint64_t{1} << skip) - 1);
    for (; mask != 0; mask &= mask - 1) {
      const char* candidate = text + i + __builtin_ctzll(mask);
      if (SameBytes(candidate + 1, needle + 1, length - 2)) return candidate;
    }
    if (i == lastStart) return nullptr;
  }
}

// Each vector is compared with its bytes and with the bytes one and two before them, so
// that a pattern of up to three bytes needs no shift across vectors; the constants are set
// up once a block. Irregular bytes (a Ctrl-Z, a byte after a CR that is no LF) are gathered
// in one vector.
BlockSummary IndexBlock(const char* data, std::size_t size, char before, const ScanPatterns& patterns,
                        BlockBitmaps bitmaps) {
  const Bytes lf = Splat('\n'), cr = Splat('\r'), ctrlZ = Splat(kCtrlZ), equals = Splat('='),
              a = Splat(patterns.KeyLetters[0]), b = Splat(patterns.KeyLetters[1]), c = Splat(patterns.KeyLetters[2]),
              m0 = Splat(patterns.Marker[0]), m1 = Splat(patterns.Marker[1]);
  Bytes irregular = Bytes{};
  std::size_t lineCount = 0;
  auto indexWord = [&](const char* chunk, std::size_t w) __attribute__((always_inline)) {
    std::uint64_t lineEnds = 0, keyEnds = 0, markerEnds = 0;
    for (std::size_t at = 0; at < 64; at += kWidth) {
      const Bytes bytes = Load(chunk + at), previous = Load(chunk + at - 1), beforePrevious = Load(chunk + at - 2);
      const Bytes isLf = Equal(bytes, lf), eq = Equal(bytes, equals);
      irregular |= Equal(bytes, ctrlZ) | (Equal(previous, cr) & ~isLf);
      lineEnds |= Mask(isLf) << at;
      keyEnds |= Mask(eq & (Equal(previous, a) | Equal(previous, b) | Equal(previous, c))) << at;
      markerEnds |= Mask(eq & Equal(previous, m1) & Equal(beforePrevious, m0)) << at;
    }
    bitmaps.LineEnds[w] = lineEnds;
    bitmaps.KeyEnds[w] = keyEnds;
    bitmaps.MarkerEnds[w] = markerEnds;
    lineCount += static_cast<std::size_t>(__builtin_popcountll(lineEnds));
  };
  // The first word and a short last one are read from a copy, the words between in place,
  // with no test a word.
  const std::size_t words = (size + 63) / 64, whole = size / 64;
  char copy[66];
  if (words > 0) indexWord(ChunkAt(data, size, 0, before, copy), 0);
  for (std::size_t w = 1; w < whole; ++w) indexWord(data + w * 64, w);
  if (words > 1 && whole < words) indexWord(ChunkAt(data, size, words - 1, before, copy), words - 1);
  // A CR that ends a block filling its last word has no byte after it in the vectors.
  return {lineCount, Mask(irregular) == 0 && (size == 0 || data[size - 1] != '\r')};
}
