/*
 * Turns code-page-437 text, raw bytes and floats into characters that web formats accept. The
 * three text functions go byte by byte through Cp437Glyph and differ only in what they escape.
 */
#include "bulletins/web_text.h"

#include <charconv>
#include <cstdint>

#include "runtime/cp437.h"

namespace quorlen {

std::string Utf8Text(std::string_view cp437) {
  std::string text;
  // Without the cast, bytes from 0x80 up would be negative where char is signed.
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
      // Escaped so that the text also fits inside a double-quoted attribute.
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

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    text += kDigits[group >> 18 & 63];
    text += kDigits[group >> 12 & 63];
    // Bytes that are missing leave zero bits in the group and show as padding: the single byte M
    // gives TQ==.
    text += left > 1 ? kDigits[group >> 6 & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

// The cast drops any fraction; std::to_string on the float itself would add six decimals.
std::string WholeNumber(float value) { return std::to_string(static_cast<long long>(value)); }

std::string ShortestDecimal(float value) {
  char digits[32];
  // std::to_chars writes no terminating null, so its end pointer sets the length.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

}  // namespace quorlen
