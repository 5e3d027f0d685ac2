#ifndef QUORLEN_BULLETINS_ANSI_SCREEN_H_
#define QUORLEN_BULLETINS_ANSI_SCREEN_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "base/text_cell.h"

namespace quorlen {

// The screen that the ANSI bulletin draws on a caller's ANSI terminal, cell by cell: each cell a
// code-page-437 byte and an IBM PC text attribute, as it stands while the BBS waits for a key at
// "@PAUSE@". The BBS clears the screen for "@CLS@", so neither code shows. Clearing the screen puts
// the cursor at its top left, as ANSI.SYS does, and a line that reaches the right edge goes on at
// the next row.
struct AnsiScreen {
  static constexpr int kRows = 35;
  static constexpr int kColumns = 78;
  using Cell = TextCell;
  std::array<std::array<Cell, kColumns>, kRows> cells;
};

AnsiScreen DrawAnsiScreen(std::string_view bulletin);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_ANSI_SCREEN_H_
