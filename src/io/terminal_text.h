// Text taken from outside (a log field, a file name, an option) made fit for one line on
// standard error: nothing in it may move the cursor, start an escape sequence or end the line.
#pragma once

#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zevranto {

class TerminalQuoter {
 public:
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

  // The character set of the user's LC_CTYPE decides which bytes are characters.
  TerminalQuoter();
  ~TerminalQuoter();
  TerminalQuoter(const TerminalQuoter&) = delete;
  TerminalQuoter& operator=(const TerminalQuoter&) = delete;

  // As GNU tools quote names: "\" as "\\", ESC, LF and TAB as "\e", "\n" and "\t", every
  // other control byte, every byte that is no character of the set and every character
  // that is not printable as "\xHH". A text longer than maxBytes is cut after the last
  // whole character within them, and "..." follows.
  std::string Quoted(std::string_view text, std::size_t maxBytes = kWhole) const;

  // Whether the character set is UTF-8.
  bool Utf8() const { return utf8_; }

 private:
  locale_t ctype_;
  bool utf8_ = false;
};

// The columns that valid UTF-8 text takes on a terminal: the sum of its characters' wcwidth
// under the user's LC_CTYPE where that is UTF-8, else under C.UTF-8, since the bytes are
// written as they are (in the C locale of a cron job, for a mail reader that shows UTF-8);
// one for a character that wcwidth cannot tell.
std::size_t TerminalColumns(std::string_view utf8);

}  // namespace zevranto
