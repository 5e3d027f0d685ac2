#ifndef QUORLEN_RUNTIME_NUMBER_READING_H_
#define QUORLEN_RUNTIME_NUMBER_READING_H_

#include <string_view>

namespace quorlen {

// The number that `text` begins with: decimal with an optional "E" or "D" exponent, or "&H" hex,
// "&O" or "&" octal. Blanks, tabs, CR and LF inside a decimal number are ignored; reading stops at
// the first byte that fits; no digits gives 0. Raises error 6 beyond the double range.
double TextToNumber(std::string_view text);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_NUMBER_READING_H_
