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

}  // namespace zevranto
