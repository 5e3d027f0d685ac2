#ifndef QUORLEN_BASE_ASCII_H_
#define QUORLEN_BASE_ASCII_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace quorlen {

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The letters a to z, either case, alone.
inline bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Capitals and small letters as DOS knows them: the letters a to z alone, every other byte as it
// is.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A byte as "\xHH", for texts that must show every byte but may hold no control or other
// unprintable one.
inline void AppendHexEscaped(std::string& text, char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto value = static_cast<unsigned char>(byte);
  ((text += "\\x") += kDigits[value >> 4]) += kDigits[value & 0xF];
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperCase(x) == UpperCase(y);
         });
}

}  // namespace quorlen

#endif  // QUORLEN_BASE_ASCII_H_
