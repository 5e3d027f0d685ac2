#ifndef QUORLEN_BASE_ASCII_H_
#define QUORLEN_BASE_ASCII_H_

#include <algorithm>
#include <string_view>

namespace quorlen {

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Capitals and small letters as DOS knows them: the letters a to z alone, every other byte as it
// is.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperCase(x) == UpperCase(y);
         });
}

}  // namespace quorlen

#endif  // QUORLEN_BASE_ASCII_H_
