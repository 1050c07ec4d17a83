#include "records/connection_name.h"

#include "base/utf8.h"
#include "records/record_fields.h"

namespace zevranto {

static char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

std::string Latin1OfUtf8(std::string_view text) {
  std::string latin1;
  bool beyondAscii = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      latin1 += static_cast<char>(byte);
      continue;
    }
    // U+0080 to U+00FF are the two bytes C2 or C3, then 80 to BF; any other byte beyond
    // ASCII is a character above U+00FF or no UTF-8.
    auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((byte != 0xC2 && byte != 0xC3) || (next & 0xC0) != 0x80) return {};
    latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
    beyondAscii = true;
    ++i;
  }
  return beyondAscii ? latin1 : std::string();
}

ConnectionFilter::ConnectionFilter(std::string typed, bool utf8) : typed_(std::move(typed)) {
  if (typed_.empty()) return;
  quotedUpper_ = '"' + ToUpperAscii(typed_) + '"';
  if (!utf8) return;
  typedInUtf8_ = ValidUtf8(typed_);
  std::string latin1 = Latin1OfUtf8(typed_);
  if (!latin1.empty()) latin1QuotedUpper_ = '"' + ToUpperAscii(latin1) + '"';
}

// Whether name is quotedUpper but for the case of the letters a to z in name.
static bool SameName(std::string_view name, std::string_view quotedUpper) {
  if (name.size() != quotedUpper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(name[i]) != quotedUpper[i]) return false;
  return true;
}

bool ConnectionFilter::NamedIn(std::string_view line) const {
  std::string_view name = FieldText(line, kConnectionKey, true);
  return SameName(name, quotedUpper_) || (!latin1QuotedUpper_.empty() && SameName(name, latin1QuotedUpper_));
}

void GroupKeyOf(std::string_view value, std::string& key) {
  key.assign(value);
  for (char& c : key) c = UpperAscii(c);
}

std::string_view ShownName(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace zevranto
