/*
 * Keeps the cell grid, cursor and colour, and marks touched rows in changed_rows_. WriteText wraps
 * through LineEnd, which scrolls at the bottom, and both tell the listener in order. Clearing and
 * cursor moves are not told.
 */
#include "runtime/screen.h"

#include "base/run_error.h"

namespace quorlen {

void Screen::ClearScreen() {
  for (auto& line : cells_) line.fill(Cell{' ', attribute_});
  changed_rows_ = (1u << kRows) - 1;
  row_ = 1;
  column_ = 1;
}

void Screen::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    RaiseError(kIllegalFunctionCall, "colour out of range");
  }
  // Foreground 20 becomes colour 4 with the last flag set; background 9 folds to 1.
  attribute_ = TextAttribute::Of(foreground % 16, background % 8, foreground >= 16);
}

void Screen::PlaceCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    RaiseError(kIllegalFunctionCall, "cursor place out of range");
  }
  row_ = row;
  column_ = column;
}

void Screen::ScreenWriteLine(std::string_view text) {
  // At column 75 six bytes fit, and seven start a fresh line.
  if (text.size() > static_cast<std::size_t>(kColumns + 1 - column_) && column_ != 1) LineEnd();
  WriteText(text);
  LineEnd();
}

void Screen::WriteText(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Wrapping waits for the next byte, so filling column 80 scrolls nothing yet; the finished run
    // is told before its line end.
    if (column_ > kColumns) {
      Tell(text.substr(start, i - start));
      start = i;
      LineEnd();
    }
    cells_[row_ - 1][column_ - 1] = Cell{static_cast<std::uint8_t>(text[i]), attribute_};
    changed_rows_ |= 1u << (row_ - 1);
    ++column_;
  }
  Tell(text.substr(start));
}

void Screen::Tell(std::string_view text) {
  if (listener_ != nullptr && !text.empty()) listener_->OnText(text);
}

void Screen::LineEnd() {
  if (listener_ != nullptr) listener_->OnLineEnd();
  // From row 25 too, the cursor lands on row 24.
  if (row_ >= kRows - 1) {
    Scroll();
    row_ = kRows - 1;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Screen::Scroll() {
  for (int r = 0; r + 1 < kRows - 1; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 2].fill(Cell{' ', attribute_});
  changed_rows_ |= (1u << (kRows - 1)) - 1;
}

}  // namespace quorlen
