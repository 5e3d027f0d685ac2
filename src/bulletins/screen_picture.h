#ifndef QUORLEN_BULLETINS_SCREEN_PICTURE_H_
#define QUORLEN_BULLETINS_SCREEN_PICTURE_H_

#include <string>

#include "bulletins/ansi_screen.h"

namespace quorlen {

// The screen as a picture of the terminal: an SVG image of its cells, each run of one attribute a
// text of its own width exactly, on the backgrounds of its cells, so that the cells line up in any
// monospaced font; blinking cells blink. One image, so that assistive technology meets its name
// and not 35 rows of box-drawing glyphs, and the figures in a table instead.
struct ScreenPicture {
  static constexpr int kCellWidth = 48;   // in the picture's units: a 16-pixel font's cell,
  static constexpr int kCellHeight = 92;  // 9.6 by 18.4 pixels, five units to a pixel
  static constexpr int kWidth = AnsiScreen::kColumns * kCellWidth;
  static constexpr int kHeight = AnsiScreen::kRows * kCellHeight;
  // Its size in pixels, as a page shows it at most.
  static constexpr int kPixelWidth = (kWidth + 2) / 5;
  static constexpr int kPixelHeight = (kHeight + 2) / 5;
  std::string svg;
};

ScreenPicture DrawScreenPicture(const AnsiScreen& screen);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_SCREEN_PICTURE_H_
