#ifndef QUORLEN_TESTS_SUPPORT_SEQUENCE_CALLS_H_
#define QUORLEN_TESTS_SUPPORT_SEQUENCE_CALLS_H_

#include <string>
#include <string_view>

#include "base/escape_sequences.h"

namespace quorlen::testing {

// Writes down what escape sequences ask for, one call after another; text handed over in pieces
// is written down as one.
struct SequenceCalls : EscapeSequences::Listener {
  void Text(std::string_view text) override {
    if (!in_text) log += "text '";
    if (in_text) log.resize(log.size() - 2);
    log += std::string(text) + "'|";
    in_text = true;
  }
  void PlaceCursor(int row, int column) override {
    Other("place " + std::to_string(row) + "," + std::to_string(column));
  }
  void MoveCursorForward(int columns) override { Other("forward " + std::to_string(columns)); }
  void ClearScreen() override { Other("clear"); }
  void SetAttribute(TextAttribute attribute) override {
    Other("attr " + std::to_string(attribute.packed()));
  }
  void Other(const std::string& call) {
    log += call + "|";
    in_text = false;
  }
  std::string log;
  bool in_text = false;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_SEQUENCE_CALLS_H_
