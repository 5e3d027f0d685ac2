#ifndef QUORLEN_RUNTIME_NUMBER_TEXT_H_
#define QUORLEN_RUNTIME_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace quorlen {

// The significant digits of a single-precision value as NumberText prints them: at most seven
// digits with no trailing zero, and the power of ten of the last one (value = digits x
// 10^exponent).
struct DecimalDigits {
  bool negative = false;
  std::string digits;  // empty for zero
  int exponent = 0;
};
DecimalDigits SignificantDigits(float value);

// The digits of `d` written with a point and no exponent: ".0416667", "45.66667", "1000".
std::string PlainDecimal(const DecimalDigits& d);

// A blank or "-" for the sign, then the digits in plain or exponent form (" 45.66667", " 1E+07").
std::string NumberText(float value);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_NUMBER_TEXT_H_
