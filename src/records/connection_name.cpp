#include "records/connection_name.h"

#include "records/record_fields.h"

namespace zevranto {

static char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

ConnectionFilter::ConnectionFilter(std::string typed) : typed_(std::move(typed)) {
  if (!typed_.empty()) quotedUpper_ = '"' + ToUpperAscii(typed_) + '"';
}

bool ConnectionFilter::Matches(std::string_view line) const {
  if (typed_.empty()) return true;
  std::string_view name = FieldText(line, kConnectionKey, true);
  if (name.size() != quotedUpper_.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(name[i]) != quotedUpper_[i]) return false;
  return true;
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
