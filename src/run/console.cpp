/*
 * Collects output in the Console's fixed buffer and passes it on when the buffer fills or a
 * statement ends; the first write error stays in Status and stops later output.
 */
#include "run/console.h"

#include <cstring>

#include "run/platform.h"

namespace zevranto {

void EndStatement(Console& console) {
  if (console.Used == 0) return;
  if (console.Status == 0) console.Status = WriteAll(console.Fd, console.Buffer, console.Used);
  // Emptied after a failed write too: the text is dropped and the buffer has room again.
  console.Used = 0;
}

void Write(Console& console, std::string_view text) {
  while (!text.empty() && console.Status == 0) {
    std::size_t room = sizeof console.Buffer - console.Used;
    std::size_t piece = text.size() < room ? text.size() : room;
    std::memcpy(console.Buffer + console.Used, text.data(), piece);
    console.Used += piece;
    text.remove_prefix(piece);
    // Flushing at exactly full keeps room above zero for the next pass: 300 bytes into an empty
    // buffer go out as 128 and 128, and 44 stay.
    if (console.Used == sizeof console.Buffer) EndStatement(console);
  }
}

static std::size_t DisplayWidth(const Console& console, std::string_view text) {
  if (!console.CountUtf8Characters) return text.size();
  std::size_t width = 0;
  // UTF-8 continuation bytes have the top bits 10; leaving them out counts characters, so a
  // three-byte separator adds 1.
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

void WriteField(Console& console, std::string_view text, std::size_t width) {
  static constexpr char kBlanks[] = "                                ";
  for (std::size_t shown = DisplayWidth(console, text); shown < width;) {
    std::size_t piece = width - shown < sizeof kBlanks - 1 ? width - shown : sizeof kBlanks - 1;
    Write(console, std::string_view(kBlanks, piece));
    shown += piece;
  }
  Write(console, text);
}

void EndLine(Console& console) { Write(console, "\r\n"); }

void WriteLine(Console& console, std::string_view text) {
  Write(console, text);
  EndLine(console);
  EndStatement(console);
}

}  // namespace zevranto
