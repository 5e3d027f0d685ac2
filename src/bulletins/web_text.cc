#include "bulletins/web_text.h"

#include <charconv>

#include "runtime/cp437.h"

namespace quorlen {

std::string Utf8Text(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) text += Cp437Glyph(static_cast<unsigned char>(c));
  return text;
}

std::string HtmlText(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) {
    switch (c) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += Cp437Glyph(static_cast<unsigned char>(c));
    }
  }
  return text;
}

// Every glyph is a printable character: only the quote and the backslash need escaping.
std::string JsonString(std::string_view cp437) {
  std::string text = "\"";
  for (const char c : cp437) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      text += Cp437Glyph(static_cast<unsigned char>(c));
    }
  }
  return text + "\"";
}

std::string WholeNumber(float value) { return std::to_string(static_cast<long long>(value)); }

std::string ShortestDecimal(float value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

}  // namespace quorlen
