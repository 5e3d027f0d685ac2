#include "bulletins/screen_picture.h"

#include <array>
#include <string_view>

#include "base/text_cell.h"
#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The baseline of a row's text below the row's top: the font's ascent, as the terminal's line
// of 1.15 times the font holds it.
constexpr int kBaseline = 74;

std::string Style() {
  std::string style =
      "<style>text{font:80px \"DejaVu Sans Mono\",\"Cascadia Mono\",Consolas,\"Liberation Mono\","
      "monospace}.k{animation:b 1s steps(1) infinite}@keyframes b{50%{fill-opacity:0}}";
  for (std::size_t colour = 0; colour < kIbmPalette.size(); ++colour) {
    style += ".f" + std::to_string(colour) + "{fill:" + std::string(kIbmPalette[colour]) + "}";
  }
  return style + "</style>";
}

using Row = std::array<AnsiScreen::Cell, AnsiScreen::kColumns>;

// The backgrounds of a row that are not black, a rectangle for each run of one background.
std::string Backgrounds(const Row& row, int y) {
  std::string rects;
  for (std::size_t at = 0; at < row.size();) {
    const int background = row[at].attribute.background();
    std::size_t end = at;
    while (end < row.size() && row[end].attribute.background() == background) ++end;
    if (background != 0) {
      rects += "<rect x=\"" + std::to_string(static_cast<int>(at) * ScreenPicture::kCellWidth) +
               "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(static_cast<int>(end - at) * ScreenPicture::kCellWidth) +
               "\" height=\"" + std::to_string(ScreenPicture::kCellHeight) + "\" fill=\"" +
               std::string(kIbmPalette[background]) + "\"/>";
    }
    at = end;
  }
  return rects;
}

// The row's text: a text for each run of cells of one foreground and blinking that holds no
// blank, placed at its cells and stretched or narrowed to their width, so that no font's spacing
// or collapsing of blanks moves a cell.
std::string Texts(const Row& row, int y) {
  std::string texts;
  for (std::size_t at = 0; at < row.size();) {
    if (row[at].byte == ' ') {
      ++at;
      continue;
    }
    const TextAttribute look = row[at].attribute.WithoutBackground();
    std::size_t end = at;
    std::string bytes;
    while (end < row.size() && row[end].byte != ' ' &&
           row[end].attribute.WithoutBackground() == look) {
      bytes += static_cast<char>(row[end++].byte);
    }
    texts += "<text x=\"" + std::to_string(static_cast<int>(at) * ScreenPicture::kCellWidth) +
             "\" y=\"" + std::to_string(y + kBaseline) + "\" textLength=\"" +
             std::to_string(static_cast<int>(end - at) * ScreenPicture::kCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\" class=\"f" + std::to_string(look.foreground()) +
             (look.blinks() ? " k" : "") + "\">" + HtmlText(bytes) + "</text>";
    at = end;
  }
  return texts;
}

}  // namespace

ScreenPicture DrawScreenPicture(const AnsiScreen& screen) {
  ScreenPicture picture;
  const std::string width = std::to_string(ScreenPicture::kWidth);
  const std::string height = std::to_string(ScreenPicture::kHeight);
  std::string& svg = picture.svg;
  svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + width + " " + height + "\">" +
        Style() + "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#000000\"/>";
  for (std::size_t r = 0; r < screen.cells.size(); ++r) {
    const int y = static_cast<int>(r) * ScreenPicture::kCellHeight;
    svg += Backgrounds(screen.cells[r], y);
    svg += "\n" + Texts(screen.cells[r], y);
  }
  svg += "</svg>\n";
  return picture;
}

}  // namespace quorlen
