// The byte scans of the log pass, in SSE2 for every x86-64 and AVX2 where the processor
// has it (chosen once, at the first call).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zevranto {

// First occurrence of needle (length at least 2) in text, or nullptr.
const char* FindBytes(const char* text, std::size_t size, const char* needle, std::size_t length);

// True when the block has no Ctrl-Z and no CR other than one right before an LF.
bool IsPlainBlock(const char* data, std::size_t size);

// For the (at most 64) bytes from data on: bit i is set when data[i] is "=" and data[i-1]
// one of the three letters; data[-1] must be readable, and counts for bit 0.
std::uint64_t KeyEndMask(const char* data, std::size_t size, const char (&letters)[3]);

}  // namespace zevranto
