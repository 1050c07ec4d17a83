#include "render/escape.h"

namespace zevranto {

void AppendWhole(std::string& out, WideWhole value) {
  __extension__ typedef unsigned __int128 Magnitude;
  Magnitude magnitude = value < 0 ? 0 - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
  if (magnitude <= UINT64_MAX) {  // the common case, without 128-bit division
    if (value < 0) out += '-';
    out += std::to_string(static_cast<std::uint64_t>(magnitude));
    return;
  }
  char digits[40];
  std::size_t at = sizeof digits;
  for (; magnitude != 0; magnitude /= 10) digits[--at] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
  if (value < 0) digits[--at] = '-';
  out.append(digits + at, sizeof digits - at);
}

void AppendCents(std::string& out, WideWhole cents) {
  AppendWhole(out, cents / 100);
  out += '.';
  out += static_cast<char>('0' + cents % 100 / 10);
  out += static_cast<char>('0' + cents % 10);
}

static const char kHex[] = "0123456789ABCDEF";

static void AppendLatin1AsUtf8(std::string& out, unsigned char c) {
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

void AppendCsvField(std::string& out, std::string_view text) {
  bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) AppendLatin1AsUtf8(out, byte);
    else if (c == '"') out += "\"\"";
    else out += c;
  }
  if (quoted) out += '"';
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendXmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n':
      case '\r': out += c; break;
      default:
        if (byte < 0x20) {
          out += "&#xFFFD;";
        } else if (byte >= 0x7F) {
          out += "&#x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += ';';
        } else {
          out += c;
        }
    }
  }
}

}  // namespace zevranto
