#ifndef QUORLEN_HOST_ESCAPE_SEQUENCES_H_
#define QUORLEN_HOST_ESCAPE_SEQUENCES_H_

#include <string>
#include <string_view>

namespace quorlen {

// The ANSI colour codes 0 to 7 are the IBM colour numbers 0 to 7 in another order, one that is
// its own inverse: the same table turns either into the other.
constexpr int AnsiIbmColour(int colour) {
  constexpr int kOther[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOther[colour & 7];
}

// Takes the terminal output of the console apart again into text and the few control sequences
// that the console sends (cursor places, clearing the screen, colours), for a console that cannot
// interpret them itself and is drawn through calls instead. Output may be handed over in pieces
// that part a sequence.
class EscapeSequences {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Text(std::string_view text) = 0;
    virtual void PlaceCursor(int row, int column) = 0;
    virtual void ClearScreen() = 0;
    // The IBM PC text attribute: background * 16 + foreground, 128 for blinking.
    virtual void SetAttribute(int attribute) = 0;
  };

  explicit EscapeSequences(Listener& listener) : listener_(listener) {}
  void Feed(std::string_view bytes);

 private:
  void Finish(char final_byte);
  void SelectGraphics();

  Listener& listener_;
  bool in_sequence_ = false;
  std::string parameters_;
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_ESCAPE_SEQUENCES_H_
