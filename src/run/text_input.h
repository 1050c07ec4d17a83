// Line-by-line reading of a text file: LF ends a line, every CR is dropped, Ctrl-Z ends
// the text, a line of any length comes back whole, every other byte is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zevranto {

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

// True when no byte remains or the next byte is Ctrl-Z; also after a failed read.
bool AtEndOfText(TextInput& input);

// The next line without its line end and without CRs; empty at the end of the text.
// The view stays valid until the next operation on the input.
std::string_view ReadTextLine(TextInput& input);

void CloseTextInput(TextInput& input);

}  // namespace zevranto
