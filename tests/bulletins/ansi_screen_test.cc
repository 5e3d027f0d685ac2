#include "bulletins/ansi_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlen {
namespace {

std::string RowText(const AnsiScreen& screen, int row) {
  std::string text;
  for (const AnsiScreen::Cell& cell : screen.cells[row]) text += static_cast<char>(cell.byte);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(AnsiScreen, DrawsWhatAnAnsiTerminalShowsAtThePause) {
  const std::string bulletin =
      "\x1b@CLS@\r\n\x1b[40m\x1b[2J\x1b[1C\x1b[0;1;33mTitle\r\n"  // cleared, then one step in
      "\x1b[3H\x1b[34m\xC9\xCD\xBB\r\n"  // row 3, bold still on: bright blue
      "\x1b[5H" +
      std::string(80, 'x') +  // wider than the screen: wraps
      "\r\n\x1b[35H\x1b[0m@PAUSE@\r\nafter the pause";
  const AnsiScreen screen = DrawAnsiScreen(bulletin);
  EXPECT_EQ(RowText(screen, 0), " Title");
  EXPECT_EQ(screen.cells[0][0].attribute.packed(), 7);   // cleared in light grey on black
  EXPECT_EQ(screen.cells[0][1].attribute.packed(), 14);  // bright yellow
  EXPECT_EQ(RowText(screen, 1), "");
  EXPECT_EQ(RowText(screen, 2), "\xC9\xCD\xBB");
  EXPECT_EQ(screen.cells[2][0].attribute.packed(), 9);
  EXPECT_EQ(RowText(screen, 4), std::string(78, 'x'));
  EXPECT_EQ(RowText(screen, 5), "xx");
  EXPECT_EQ(RowText(screen, 34), "");  // nothing after the pause, and no display code
}

// A board's name may hold any escape sequence; the screen stays within its cells.
TEST(AnsiScreen, HugeCursorStepsStopAtTheEdge) {
  const AnsiScreen screen = DrawAnsiScreen("ab\x1b[99999999999Cc\x1b[2147483647;2147483647Hd");
  EXPECT_EQ(RowText(screen, 0), "ab" + std::string(75, ' ') + "c");
  EXPECT_EQ(RowText(screen, 1), "");
}

}  // namespace
}  // namespace quorlen
