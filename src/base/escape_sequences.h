#ifndef QUORLEN_BASE_ESCAPE_SEQUENCES_H_
#define QUORLEN_BASE_ESCAPE_SEQUENCES_H_

#include <string>
#include <string_view>

#include "base/text_cell.h"

namespace quorlen {

// The ANSI colour codes 0 to 7 are the IBM colour numbers 0 to 7 in another order, one that is
// its own inverse: the same table turns either into the other.
constexpr int AnsiIbmColour(int colour) {
  constexpr int kOther[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOther[colour & 7];
}

// Takes terminal output apart again into text and the few control sequences that the console and
// the ANSI bulletin send (cursor places and steps forward, clearing the screen, colours), for a
// console that cannot interpret them itself and is drawn through calls instead, and for drawing
// the ANSI bulletin's screen. Output may be handed over in pieces that part a sequence. Colours
// hold from one sequence to the next, as on a terminal; bold makes the foreground bright, as
// ANSI.SYS does.
class EscapeSequences {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Text(std::string_view text) = 0;
    virtual void PlaceCursor(int row, int column) = 0;
    virtual void MoveCursorForward(int /*columns*/) {}
    virtual void ClearScreen() = 0;
    virtual void SetAttribute(TextAttribute attribute) = 0;
  };

  explicit EscapeSequences(Listener& listener) : listener_(listener) {}
  void Feed(std::string_view bytes);

 private:
  void Finish(char final_byte);
  void SelectGraphics();

  Listener& listener_;
  bool in_sequence_ = false;
  std::string parameters_;
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
};

}  // namespace quorlen

#endif  // QUORLEN_BASE_ESCAPE_SEQUENCES_H_
