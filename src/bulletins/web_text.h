#ifndef QUORLEN_BULLETINS_WEB_TEXT_H_
#define QUORLEN_BULLETINS_WEB_TEXT_H_

#include <string>
#include <string_view>

namespace quorlen {

// Code-page-437 text as the web has it: UTF-8, and escaped for where it goes.
std::string Utf8Text(std::string_view cp437);
std::string HtmlText(std::string_view cp437);
std::string JsonString(std::string_view cp437);

// Bytes as Base64 (RFC 4648), for a data URL.
std::string Base64(std::string_view bytes);

// A counter, which holds a whole number, as its digits.
std::string WholeNumber(float value);
// The shortest decimal that reads back as the same single-precision number.
std::string ShortestDecimal(float value);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_WEB_TEXT_H_
