// Standard output: CR LF line ends, a 128-byte buffer handed to the system at the end of
// every write statement, and a failed write kept as a pending status.
#pragma once

#include <cstddef>
#include <string_view>

namespace zevranto {

struct Console {
  int Fd = 1;
  int Status = 0;  // errno of a failed write; further output is skipped while it is set
  bool CountUtf8Characters = false;  // a separator takes several bytes but one column
  std::size_t Used = 0;
  char Buffer[128];
};

void Write(Console& console, std::string_view text);

// The text right-aligned in width characters; a longer text is written whole.
void WriteField(Console& console, std::string_view text, std::size_t width);

void EndLine(Console& console);

// Hands what is buffered to the system: called at the end of every write statement, so
// that nothing written stands behind a later failure report.
void EndStatement(Console& console);

// A whole line as one statement.
void WriteLine(Console& console, std::string_view text);

}  // namespace zevranto
