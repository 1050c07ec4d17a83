// The text input's rules written as plainly as possible, as the yardstick of its tests:
// LF ends a line, CRs vanish, the text ends at the first Ctrl-Z, a last line without LF
// still counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zevranto::testing {

inline std::vector<std::string> ReferenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (char c : bytes) {
    if (c == '\x1A') break;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
    } else {
      if (c != '\r') line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

}  // namespace zevranto::testing
