/*
 * Replays a bulletin's bytes into a grid of character cells. The bytes are cut at the pause code
 * and stripped of clear codes, then fed to a sequence parser, which calls back a painter that
 * keeps the cursor and colour and writes into the screen.
 */
#include "bulletins/ansi_screen.h"

#include <string>

#include "base/escape_sequences.h"

namespace quorlen {

namespace {

// What the caller sees while the BBS waits at "@PAUSE@": the bytes before it, without the line
// that holds "@CLS@" with the ESC before it.
std::string UpToThePause(std::string_view bulletin) {
  std::string bytes(bulletin.substr(0, bulletin.find("@PAUSE@")));
  // The longer form goes first: removing the bare code alone would leave its ESC and line end
  // behind.
  for (const std::string_view code : {"\x1b@CLS@\r\n", "@CLS@"}) {
    for (std::size_t at; (at = bytes.find(code)) != std::string::npos;) {
      bytes.erase(at, code.size());
    }
  }
  return bytes;
}

class Painter : public EscapeSequences::Listener {
 public:
  explicit Painter(AnsiScreen& screen) : screen_(screen) {}

  void Text(std::string_view text) override {
    for (const char c : text) Put(static_cast<unsigned char>(c));
  }
  void PlaceCursor(int row, int column) override {
    row_ = row - 1;
    column_ = column - 1;
  }
  void MoveCursorForward(int columns) override {
    column_ = std::min(column_ + columns, AnsiScreen::kColumns - 1);
  }
  void ClearScreen() override {
    for (auto& row : screen_.cells) row.fill({' ', attribute_});
    row_ = column_ = 0;
  }
  void SetAttribute(TextAttribute attribute) override { attribute_ = attribute; }

 private:
  void Put(unsigned char byte) {
    if (byte == '\r') {
      column_ = 0;
    } else if (byte == '\n') {
      ++row_;
    } else {
      // Wrapping waits for the next printed byte, so a full 78-column row followed by CR LF moves
      // down one row, not two.
      if (column_ >= AnsiScreen::kColumns) {
        column_ = 0;
        ++row_;
      }
      // Bytes outside the grid are dropped; nothing scrolls.
      if (row_ >= 0 && row_ < AnsiScreen::kRows && column_ >= 0) {
        screen_.cells[row_][column_] = {byte, attribute_};
      }
      ++column_;
    }
  }

  AnsiScreen& screen_;
  int row_ = 0;
  int column_ = 0;
  TextAttribute attribute_;
};

}  // namespace

AnsiScreen DrawAnsiScreen(std::string_view bulletin) {
  AnsiScreen screen;
  Painter painter(screen);
  EscapeSequences sequences(painter);
  sequences.Feed(UpToThePause(bulletin));
  return screen;
}

}  // namespace quorlen
