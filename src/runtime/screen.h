#ifndef QUORLEN_RUNTIME_SCREEN_H_
#define QUORLEN_RUNTIME_SCREEN_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/text_cell.h"

namespace quorlen {

// The 80 x 25 text screen of an IBM PC: a character byte (CP437) and a colour attribute per cell,
// a cursor, and a current colour. Rows 1 to 24 scroll; row 25 never does.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  using Cell = TextCell;

  // Told of every text byte and line end, in order, for a copy of the screen's text elsewhere.
  class TextListener {
   public:
    virtual ~TextListener() = default;
    virtual void OnText(std::string_view text) = 0;
    virtual void OnLineEnd() = 0;
  };

  void set_listener(TextListener* listener) { listener_ = listener; }

  void ClearScreen();
  void SetColour(int foreground, int background);  // error 5 beyond 31 or 15
  void PlaceCursor(int row, int column);           // error 5 outside the screen
  void ScreenWriteLine(std::string_view text);
  // The text at the cursor with no line end after it, as the run's end writes "*Break*".
  void WriteText(std::string_view text);
  void LineEnd();

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The rows written, cleared or scrolled since the last call, as bits (row 1 is bit 0).
  std::uint32_t TakeChangedRows() { return std::exchange(changed_rows_, 0); }
  int row() const { return row_; }
  int column() const { return column_; }  // 81 after a write into column 80
  TextAttribute attribute() const { return attribute_; }

 private:
  void Tell(std::string_view text);
  void Scroll();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  TextAttribute attribute_;
  std::uint32_t changed_rows_ = 0;
  TextListener* listener_ = nullptr;
};

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_SCREEN_H_
