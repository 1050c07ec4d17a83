// The scan kernels, written once over a vector of bytes. This file is included once per
// instruction set, inside a namespace of its own that first defines Bytes (kWidth, Splat,
// Load, Equals, &, |, Without, Mask) and compiles for that set; it has no include guard.

// The needle's first and last bytes are compared with a whole vector of positions, and
// the bytes between only where both match. The last vector overlaps the one before it
// instead of falling back to a byte loop; positions already checked are masked off. A text
// shorter than one vector of positions is left to the scalar kernel.
const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length) {
  if (size < length) return nullptr;
  if (Bytes::kWidth > 1 && size < length - 1 + Bytes::kWidth) return scalar::FindBytes(text, size, needle, length);
  const Bytes first = Bytes::Splat(needle[0]), last = Bytes::Splat(needle[length - 1]);
  const std::size_t lastStart = size - (length - 1) - Bytes::kWidth;
  for (std::size_t i = 0;; i += Bytes::kWidth) {
    std::uint64_t skip = 0;
    if (i >= lastStart) {
      skip = i - lastStart;
      i = lastStart;
    }
    std::uint64_t mask = (Bytes::Load(text + i).Equals(first) & Bytes::Load(text + i + length - 1).Equals(last)).Mask();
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
  const Bytes lf = Bytes::Splat('\n'), cr = Bytes::Splat('\r'), ctrlZ = Bytes::Splat(kCtrlZ),
              equals = Bytes::Splat('='), a = Bytes::Splat(patterns.KeyLetters[0]),
              b = Bytes::Splat(patterns.KeyLetters[1]), c = Bytes::Splat(patterns.KeyLetters[2]),
              m0 = Bytes::Splat(patterns.Marker[0]), m1 = Bytes::Splat(patterns.Marker[1]);
  Bytes irregular = Bytes::Splat(0);
  std::size_t lineCount = 0;
  for (std::size_t w = 0; w < (size + 63) / 64; ++w) {
    char copy[66];
    const char* chunk = ChunkAt(data, size, w, before, copy);
    std::uint64_t lineEnds = 0, keyEnds = 0, markerEnds = 0;
    for (std::size_t at = 0; at < 64; at += Bytes::kWidth) {
      const Bytes bytes = Bytes::Load(chunk + at), previous = Bytes::Load(chunk + at - 1),
                  beforePrevious = Bytes::Load(chunk + at - 2);
      const Bytes isLf = bytes.Equals(lf), eq = bytes.Equals(equals);
      irregular = irregular | bytes.Equals(ctrlZ) | previous.Equals(cr).Without(isLf);
      lineEnds |= isLf.Mask() << at;
      keyEnds |= (eq & (previous.Equals(a) | previous.Equals(b) | previous.Equals(c))).Mask() << at;
      markerEnds |= (eq & previous.Equals(m1) & beforePrevious.Equals(m0)).Mask() << at;
    }
    bitmaps.LineEnds[w] = lineEnds;
    bitmaps.KeyEnds[w] = keyEnds;
    bitmaps.MarkerEnds[w] = markerEnds;
    lineCount += static_cast<std::size_t>(__builtin_popcountll(lineEnds));
  }
  // A CR that ends a block filling its last word has no byte after it in the vectors.
  return {lineCount, irregular.Mask() == 0 && (size == 0 || data[size - 1] != '\r')};
}
