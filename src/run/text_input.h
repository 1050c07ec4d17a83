// Line-by-line reading of a text file: LF ends a line, every CR is dropped, Ctrl-Z ends
// the text, a line of any length comes back whole, every other byte is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zevranto {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kDefaultReadBufferSize = 64 * 1024;

struct TextInput {
  std::string FileName;
  int Fd = -1;
  int Status = 0;  // errno of a failed read or close, until the run looks at it
  std::size_t BufferSize = kDefaultReadBufferSize;
  std::vector<char> Buffer;
  std::size_t Position = 0;
  std::size_t Filled = 0;
  bool SourceExhausted = false;
  bool StoppedAtCtrlZ = false;
  bool BufferPlain = false;  // the block holds no Ctrl-Z, and each CR in it precedes an LF
  std::string Line;  // a line that does not lie whole in Buffer, or had a CR inside
  std::int64_t LinesReturned = 0;  // complete lines handed out since the open

  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();
};

// Opens an existing file read-only (closing the input first if it is open). Returns 0,
// or the errno of the failed open, which leaves the input closed.
int OpenTextInput(TextInput& input, std::string fileName);

bool AtEndOfTextRefilling(TextInput& input);
std::string_view ReadTextLineCarefully(TextInput& input);

// True when no byte remains or the next byte is Ctrl-Z; also after a failed read.
inline bool AtEndOfText(TextInput& input) {
  if (input.Status != 0 || input.StoppedAtCtrlZ) return true;
  if (input.Position < input.Filled) return input.Buffer[input.Position] == kCtrlZ;
  return AtEndOfTextRefilling(input);
}

// The next line without its line end and without CRs; empty at the end of the text.
// The view stays valid until the next operation on the input. A line that lies whole in
// a plain block is cut out here, inline; everything else takes the careful path.
inline std::string_view ReadTextLine(TextInput& input) {
  if (input.BufferPlain && input.Status == 0 && input.Position < input.Filled) {
    const char* begin = input.Buffer.data() + input.Position;
    if (const void* lf = std::memchr(begin, '\n', input.Filled - input.Position)) {
      auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
      input.Position += length + 1;
      ++input.LinesReturned;
      return std::string_view(begin, length > 0 && begin[length - 1] == '\r' ? length - 1 : length);
    }
  }
  return ReadTextLineCarefully(input);
}

void CloseTextInput(TextInput& input);

}  // namespace zevranto
