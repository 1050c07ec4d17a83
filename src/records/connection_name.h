// A connection's name: as typed on the command line, the filter a record's CN= value must
// match, the key records are grouped by, and the text it is shown as.
#pragma once

#include <string>
#include <string_view>

namespace zevranto {

class ConnectionFilter {
 public:
  ConnectionFilter() = default;
  // The name as typed; empty: every connection. Where the user's character set is UTF-8
  // (utf8), a name in UTF-8 of characters up to U+00FF also matches as its Latin-1 bytes,
  // the character set the dialer writes.
  explicit ConnectionFilter(std::string typed, bool utf8 = false);
  bool Empty() const { return typed_.empty(); }
  const std::string& Typed() const { return typed_; }
  // Whether the name as typed is UTF-8 text in the user's UTF-8 character set, rather than
  // bytes of the dialer's Latin-1.
  bool TypedInUtf8() const { return typedInUtf8_; }
  // Whether the line's CN= value is the name (or its Latin-1 form) in double quotes, the
  // letters a to z in any case.
  bool Matches(std::string_view line) const { return typed_.empty() || NamedIn(line); }

 private:
  bool NamedIn(std::string_view line) const;
  std::string typed_;
  std::string quotedUpper_;  // '"', the upper case of the letters a to z, '"'
  std::string latin1QuotedUpper_;  // the same of the Latin-1 form; empty where there is none
  bool typedInUtf8_ = false;
};

// The Latin-1 bytes of text when it is valid UTF-8 of characters up to U+00FF of which one
// at least is beyond ASCII; empty otherwise.
std::string Latin1OfUtf8(std::string_view text);

// Only the letters a to z are mapped.
std::string ToUpperAscii(std::string_view text);

// The key a CN= value is grouped by, into key: names that differ only in the case of a to z
// are one connection.
void GroupKeyOf(std::string_view value, std::string& key);

// A CN= value as it is shown: without the double quotes around it, when it is at least two
// bytes that begin and end with one; otherwise as it stands.
std::string_view ShownName(std::string_view value);

// What a row of the records without a CN= value is labelled, where it needs a label.
constexpr std::string_view kNoNameLabel = "(none)";

}  // namespace zevranto
