#include "runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/run_error.h"

namespace quorlen {

namespace {

// A float's exact decimal expansion ends within 112 significant digits, so printing this many
// digits is exact and the eighth digit is never disturbed by rounding.
constexpr int kExactDigits = 120;
// Printing this many is enough, and far quicker, unless a carry of its rounding can have reached
// the eighth digit: then the digits after the eighth read all nines or all zeros.
constexpr int kEnoughDigits = 24;

// The value's first significant digits as printf's "%.*e" gives them: "d.ddd...e+XX".
std::string ScientificDigits(double value, int digits) {
  char text[kExactDigits + 16];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1).ptr;
  return std::string(text, end);
}

// Raises the digit string by one unit in its last place; "999" becomes "1000".
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string ExponentForm(const DecimalDigits& d) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int power = d.exponent + static_cast<int>(d.digits.size()) - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
  return text + buffer;
}

}  // namespace

DecimalDigits SignificantDigits(float value) {
  DecimalDigits d;
  if (value == 0.0f) return d;
  // Single-precision arithmetic here raises an error before it makes either.
  if (std::isinf(value) || std::isnan(value)) RaiseError(kOverflow, "a number beyond the range");
  d.negative = std::signbit(value);
  const double magnitude = std::fabs(static_cast<double>(value));
  std::string exact = ScientificDigits(magnitude, kEnoughDigits);
  const std::string_view after_eighth = std::string_view(exact).substr(9, kEnoughDigits - 8);
  if (after_eighth.find_first_not_of('9') == std::string_view::npos ||
      after_eighth.find_first_not_of('0') == std::string_view::npos) {
    exact = ScientificDigits(magnitude, kExactDigits);
  }
  std::string eight{exact[0]};
  eight.append(exact, 2, 7);
  int power = std::atoi(exact.c_str() + exact.find('e') + 1);
  const bool round_up = eight[7] >= '5';
  d.digits = eight.substr(0, 7);
  if (round_up) {
    Increment(d.digits);
    if (d.digits.size() > 7) {
      d.digits.pop_back();
      ++power;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  d.exponent = power - static_cast<int>(d.digits.size()) + 1;
  return d;
}

std::string PlainDecimal(const DecimalDigits& d) {
  if (d.digits.empty()) return "0";
  const int n = static_cast<int>(d.digits.size());
  const int before_point = n + d.exponent;
  if (before_point <= 0) return "." + std::string(-before_point, '0') + d.digits;
  if (before_point >= n) return d.digits + std::string(before_point - n, '0');
  return d.digits.substr(0, before_point) + "." + d.digits.substr(before_point);
}

std::string NumberText(float value) {
  const DecimalDigits d = SignificantDigits(value);
  std::string text(1, d.negative ? '-' : ' ');
  const int n = static_cast<int>(d.digits.size());
  const bool plain = d.digits.empty() || (std::abs(d.exponent) <= 7 && n + d.exponent <= 7);
  return text + (plain ? PlainDecimal(d) : ExponentForm(d));
}

}  // namespace quorlen
