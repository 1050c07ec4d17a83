/*
 * Decodes multibyte text with mbrtowc under a locale that uselocale sets for the calling thread
 * alone, and puts the thread's former locale back before returning. The quoter loads its locale
 * once and uses it for each call, while the column count loads and frees one per call. Both loops
 * clear the conversion state and go on one byte further where a sequence does not decode.
 */
#include "io/terminal_text.h"

#include <langinfo.h>
#include <wchar.h>
#include <wctype.h>

#include <cstring>

namespace zevranto {

TerminalQuoter::TerminalQuoter() : ctype_(::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
  if (ctype_ == static_cast<locale_t>(0)) ctype_ = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  if (ctype_ != static_cast<locale_t>(0)) utf8_ = std::strcmp(::nl_langinfo_l(CODESET, ctype_), "UTF-8") == 0;
}

TerminalQuoter::~TerminalQuoter() {
  if (ctype_ != static_cast<locale_t>(0)) ::freelocale(ctype_);
}

static void AppendHex(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

std::string TerminalQuoter::Quoted(std::string_view text, std::size_t maxBytes) const {
  std::string out;
  // mbrtowc follows the thread's locale: the user's LC_CTYPE for the length of this call.
  locale_t previous = ctype_ != static_cast<locale_t>(0) ? ::uselocale(ctype_) : static_cast<locale_t>(0);
  // The limit counts bytes of the input, not of the result: one control byte within it becomes
  // four characters.
  std::size_t limit = text.size() > maxBytes ? maxBytes : text.size();
  mbstate_t state{};
  std::size_t at = 0;
  while (at < limit) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte == '\\') out += "\\\\";
      else if (byte == 0x1B) out += "\\e";
      else if (byte == '\n') out += "\\n";
      else if (byte == '\t') out += "\\t";
      else if (byte < 0x20 || byte == 0x7F) AppendHex(out, byte);
      else out += static_cast<char>(byte);
      ++at;
      continue;
    }
    wchar_t wide = 0;
    // Decoding may look past limit, so that a character lying across it is recognised whole and
    // dropped below, not escaped as a broken one: with maxBytes 4, "abc" and a two-byte character
    // give "abc...".
    std::size_t length = ::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
      state = mbstate_t{};
      AppendHex(out, byte);
      ++at;
      continue;
    }
    if (at + length > limit) break;  // a character is never cut
    if (::iswprint(static_cast<wint_t>(wide))) {
      out.append(text.data() + at, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) AppendHex(out, static_cast<unsigned char>(text[at + i]));
    }
    at += length;
  }
  if (previous != static_cast<locale_t>(0)) ::uselocale(previous);
  if (text.size() > maxBytes) out += "...";
  return out;
}

std::size_t TerminalColumns(std::string_view utf8) {
  locale_t ctype = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (ctype != static_cast<locale_t>(0) && std::strcmp(::nl_langinfo_l(CODESET, ctype), "UTF-8") != 0) {
    ::freelocale(ctype);
    ctype = static_cast<locale_t>(0);
  }
  if (ctype == static_cast<locale_t>(0)) ctype = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::size_t columns = 0;
  if (ctype == static_cast<locale_t>(0)) {  // no UTF-8 locale at all: a column per character
    // Continuation bytes (10xxxxxx) are passed over: 0xC3 0xA9 counts one column, for its lead
    // byte.
    for (char c : utf8) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
  }
  locale_t previous = ::uselocale(ctype);
  mbstate_t state{};
  for (std::size_t at = 0; at < utf8.size();) {
    wchar_t wide = 0;
    std::size_t length = ::mbrtowc(&wide, utf8.data() + at, utf8.size() - at, &state);
    // The error results -1 and -2 are huge as size_t, so the comparison catches both; a NUL
    // character gives length 0, which would otherwise keep the loop in place.
    if (length == 0 || length > utf8.size() - at) {  // not valid after all: a byte a column
      state = mbstate_t{};
      length = 1;
      ++columns;
    } else {
      int width = ::wcwidth(wide);
      columns += width < 0 ? 1 : static_cast<std::size_t>(width);
    }
    at += length;
  }
  ::uselocale(previous);
  ::freelocale(ctype);
  return columns;
}

}  // namespace zevranto
