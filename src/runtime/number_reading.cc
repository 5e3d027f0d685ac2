/*
 * Reads the number at the start of a text, choosing between radix and decimal by a leading "&".
 * Both readers move one shared cursor forward and stop at the first byte that does not fit,
 * without an error. The decimal reader collects a cleaned copy for strtod, while the radix reader
 * computes its value directly; both results pass the same overflow check.
 */
#include "runtime/number_reading.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "base/run_error.h"

namespace quorlen {

namespace {

bool IsIgnorable(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks the text, skipping the bytes that a number may hold anywhere.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  // Moves past blanks for good, so a Next after it consumes the very byte it showed.
  char Peek() {
    while (pos_ < text_.size() && IsIgnorable(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? UpperCase(text_[pos_]) : '\0';
  }
  char PeekRaw() const { return pos_ < text_.size() ? UpperCase(text_[pos_]) : '\0'; }
  void Next() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

double Checked(double value) {
  if (std::isinf(value)) RaiseError(kOverflow, "number too large");
  return value;
}

// Uses PeekRaw, so a blank ends the number: "&H1 F" gives 1. An overflow stays infinite through
// later digits, so one check at the end is enough.
double ReadRadix(Cursor& cursor, int radix) {
  double value = 0;
  for (;;) {
    const char c = cursor.PeekRaw();
    int digit = -1;
    if (IsDigit(c)) digit = c - '0';
    if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) break;
    value = value * radix + digit;
    cursor.Next();
  }
  return Checked(value);
}

// Appends the digits at the cursor to `out`; returns how many there were.
int TakeDigits(Cursor& cursor, std::string& out) {
  int count = 0;
  while (IsDigit(cursor.Peek())) {
    out += cursor.Peek();
    cursor.Next();
    ++count;
  }
  return count;
}

double ReadDecimal(Cursor& cursor) {
  std::string number;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    number += cursor.Peek();
    cursor.Next();
  }
  int digits = TakeDigits(cursor, number);
  if (cursor.Peek() == '.') {
    number += '.';
    cursor.Next();
    digits += TakeDigits(cursor, number);
  }
  // A lone sign or point is no number.
  if (digits == 0) return 0;
  if (cursor.Peek() == 'E' || cursor.Peek() == 'D') {
    cursor.Next();
    // strtod knows no "D", so either letter becomes "e".
    std::string exponent = "e";
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      exponent += cursor.Peek();
      cursor.Next();
    }
    // An exponent without digits is dropped: "1E+" gives 1, while "1 2.5D3" gives 12500.
    if (TakeDigits(cursor, exponent) > 0) number += exponent;
  }
  return Checked(std::strtod(number.c_str(), nullptr));
}

}  // namespace

double TextToNumber(std::string_view text) {
  Cursor cursor(text);
  if (cursor.Peek() != '&') return ReadDecimal(cursor);
  cursor.Next();
  if (cursor.PeekRaw() == 'H') {
    cursor.Next();
    return ReadRadix(cursor, 16);
  }
  // The "O" is optional: "&O17" and "&17" both give 15.
  if (cursor.PeekRaw() == 'O') cursor.Next();
  return ReadRadix(cursor, 8);
}

}  // namespace quorlen
