/*
 * Turns a file descriptor into lines, one block at a time. Bytes from Position up to Filled are
 * still unread, and a new block overwrites the whole buffer, so it is read only once those two
 * meet. A line that lies whole in the block goes out as a view into it; one that crosses blocks,
 * or has a CR inside, is built up in Line. A failed read leaves its errno in Status, which ends
 * the text for later calls.
 */
#include "run/text_input.h"

#include <cstring>

#include "run/byte_scan.h"
#include "run/platform.h"

namespace zevranto {

TextInput::~TextInput() {
  if (Fd >= 0) CloseFile(Fd);
}

int OpenTextInput(TextInput& input, std::string fileName) {
  if (input.Fd >= 0) CloseTextInput(input);
  input.FileName = std::move(fileName);
  input.Status = 0;
  input.Position = input.Filled = 0;
  input.SourceExhausted = input.StoppedAtCtrlZ = input.BufferPlain = false;
  input.LinesReturned = 0;
  int fd = OpenReadOnly(input.FileName);
  if (fd < 0) return -fd;
  input.Fd = fd;
  // A changed BufferSize takes effect here, at the next open; otherwise the buffer is reused.
  if (input.Buffer.size() != input.BufferSize) input.Buffer.assign(input.BufferSize, 0);
  return 0;
}

// Reads the next block over the whole buffer; false at the end of the file or on failure.
static bool Refill(TextInput& input) {
  if (input.SourceExhausted || input.Status != 0 || input.Fd < 0) return false;
  std::ptrdiff_t n = ReadSome(input.Fd, input.Buffer.data(), input.Buffer.size());
  if (n <= 0) {
    if (n < 0) input.Status = static_cast<int>(-n);
    input.SourceExhausted = true;
    return false;
  }
  input.Position = 0;
  input.Filled = static_cast<std::size_t>(n);
  input.BufferPlain = IsPlainBlock(input.Buffer.data(), input.Filled);
  return true;
}

bool AtEndOfTextRefilling(TextInput& input) {
  if (input.Position == input.Filled && !Refill(input)) return true;
  return input.Buffer[input.Position] == kCtrlZ;
}

static void AppendWithoutCr(std::string& line, const char* data, std::size_t size) {
  while (size > 0) {
    const char* cr = static_cast<const char*>(std::memchr(data, '\r', size));
    std::size_t piece = cr ? static_cast<std::size_t>(cr - data) : size;
    line.append(data, piece);
    if (!cr) return;
    data += piece + 1;
    size -= piece + 1;
  }
}

static std::string_view ReadLineBytes(TextInput& input) {
  bool spansRefill = false;
  for (;;) {
    const char* begin = input.Buffer.data() + input.Position;
    std::size_t available = input.Filled - input.Position;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
    std::size_t length = lf ? static_cast<std::size_t>(lf - begin) : available;
    std::size_t consumed = lf ? length + 1 : length;
    bool complete = lf != nullptr;
    // Only bytes before the LF are searched, so a Ctrl-Z in a later line waits its turn; "ab",
    // Ctrl-Z, "cd" gives length 2.
    if (const void* ctrlZ = std::memchr(begin, kCtrlZ, length)) {
      // The Ctrl-Z stays unread, so the text ends there for good.
      length = consumed = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - begin);
      input.StoppedAtCtrlZ = complete = true;
    }
    input.Position += consumed;

    if (complete && !spansRefill) {
      std::string_view line(begin, length);
      const void* cr = std::memchr(begin, '\r', length);
      if (!cr) return line;
      // The first CR is also the last byte, so it is the only one, and a shorter view will do
      // without a copy.
      if (cr == begin + length - 1) return line.substr(0, length - 1);
      input.Line.clear();
      AppendWithoutCr(input.Line, begin, length);
      return input.Line;
    }
    if (!spansRefill) input.Line.clear();
    spansRefill = true;
    // Copied before Refill, which would overwrite these bytes.
    AppendWithoutCr(input.Line, begin, length);
    // At the end of the file, bytes without a final LF still come back as a line.
    if (complete || !Refill(input)) return input.Line;
  }
}

std::string_view ReadTextLineCarefully(TextInput& input) {
  if (AtEndOfText(input)) return {};
  std::string_view line = ReadLineBytes(input);
  // A line cut short by a failed read is not counted: the failure names it as the next.
  if (input.Status == 0) ++input.LinesReturned;
  return line;
}

void CloseTextInput(TextInput& input) {
  if (input.Fd < 0) return;
  int error = CloseFile(input.Fd);
  // Marks the input closed, so a second close or the destructor does not close the descriptor
  // again.
  input.Fd = -1;
  if (error != 0 && input.Status == 0) input.Status = error;
}

}  // namespace zevranto
