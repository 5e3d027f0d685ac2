/*
 * Splits a byte stream into plain text and control sequences and reports both to the listener in
 * the order they came. Feed gathers a sequence's digits and semicolons until another byte ends it,
 * and Finish then acts on that byte. The state between calls lives in the members, so a sequence
 * cut at the end of one piece goes on in the next.
 */
#include "base/escape_sequences.h"

#include <algorithm>
#include <vector>

namespace quorlen {

namespace {

// Far beyond any screen: a larger number means the same, and no sum with it can overflow.
constexpr int kLargestParameter = 99999;

std::vector<int> Numbers(const std::string& parameters) {
  // Starting with one zero keeps the list from ever being empty: no parameters give {0}, and "5;"
  // gives {5, 0}.
  std::vector<int> numbers{0};
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), kLargestParameter);
    }
  }
  return numbers;
}

}  // namespace

void EscapeSequences::Feed(std::string_view bytes) {
  std::size_t text_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_sequence_) {
      if (c == '[' && parameters_.empty()) {
        parameters_ = "[";
      } else if ((c >= '0' && c <= '9') || c == ';') {
        parameters_ += c;
      } else {
        Finish(c);
        text_start = i + 1;
      }
      continue;
    }
    if (c == '\x1b') {
      // Text before the escape goes out first, while the old attribute still holds.
      if (i > text_start) listener_.Text(bytes.substr(text_start, i - text_start));
      in_sequence_ = true;
      parameters_.clear();
    }
  }
  if (!in_sequence_ && text_start < bytes.size()) listener_.Text(bytes.substr(text_start));
}

void EscapeSequences::Finish(char final_byte) {
  in_sequence_ = false;
  if (parameters_.empty()) return;  // not a sequence this console sends
  parameters_.erase(0, 1);
  const std::vector<int> numbers = Numbers(parameters_);
  switch (final_byte) {
    case 'H':
      // A missing or zero number means 1: ";5" places the cursor at row 1, column 5.
      listener_.PlaceCursor(!numbers.empty() && numbers[0] > 0 ? numbers[0] : 1,
                            numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1);
      break;
    case 'C':
      listener_.MoveCursorForward(numbers[0] > 0 ? numbers[0] : 1);
      break;
    case 'J':
      if (numbers[0] == 2) listener_.ClearScreen();
      break;
    case 'm':
      SelectGraphics();
      break;
    default:
      break;
  }
}

void EscapeSequences::SelectGraphics() {
  for (const int n : Numbers(parameters_)) {
    if (n == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = false;
      blink_ = false;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 22) {
      bold_ = false;
    } else if (n == 5) {
      blink_ = true;
    } else if (n == 25) {
      blink_ = false;
    } else if (n >= 30 && n <= 37) {
      foreground_ = AnsiIbmColour(n - 30);
    } else if (n >= 90 && n <= 97) {
      foreground_ = AnsiIbmColour(n - 90) + 8;
    } else if (n >= 40 && n <= 47) {
      background_ = AnsiIbmColour(n - 40);
    }
  }
  // Bold is added only here, not stored in the colour, so 22 can take it back: "1;31" gives 4 | 8
  // = 12, and a later "22" gives 4 again.
  const int foreground = bold_ ? (foreground_ | 8) : foreground_;
  listener_.SetAttribute(TextAttribute::Of(foreground, background_, blink_));
}

}  // namespace quorlen
