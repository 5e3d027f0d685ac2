/*
 * Checks the 25 by 80 text screen and the console that turns writes to it into output bytes. The
 * screen tests write and then read cells back, covering colours, range limits, wrapping and
 * scrolling. The console tests collect output through a sink and compare it byte for byte.
 * Redirected output is plain text with line ends, while a terminal gets escape sequences for just
 * the cells that differ from what it shows. Output is complete only after Flush() or once the
 * console is destroyed, so the tests do one or the other before comparing.
 */
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/run_error.h"
#include "runtime/screen.h"
#include "support/error_of.h"

namespace quorlen {
namespace {

using testing::ErrorOf;

// Rows and columns count from 1 but the string from 0, so column c is at index c - 1: substr(29,
// 23) is columns 30 to 52.
std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= Screen::kColumns; ++column)
    text += static_cast<char>(screen.At(row, column).byte);
  return text;
}

TEST(Screen, ClearPlaceAndColour) {
  Screen screen;
  // Clearing in colour 14 first shows that the second clear recolours the cells: the last one must
  // end as 7.
  screen.SetColour(14, 0);
  screen.ClearScreen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(screen, row), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 80).attribute.packed(), 7);
  EXPECT_EQ(screen.row(), 1);
  screen.SetColour(9, 0);
  screen.PlaceCursor(14, 30);
  screen.ScreenWriteLine("Creating ANSI Bulletin!");
  EXPECT_EQ(screen.row(), 15);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(RowText(screen, 14).substr(29, 23), "Creating ANSI Bulletin!");
  EXPECT_EQ(screen.At(14, 30).attribute.packed(), 9);
  screen.SetColour(17, 13);  // blinking blue on magenta's dark half
  screen.WriteText("x");
  // Foreground 17 is 16 + 1, blink and blue, and blink becomes bit 128. Background 13 keeps its
  // low three bits, 5, giving 80 + 1 + 128 = 209.
  EXPECT_EQ(screen.At(15, 1).attribute.packed(), 5 * 16 + 1 + 128);
}

// ErrorOf gives 0 where nothing was raised, so each limit is tried at its last legal value and
// just past it.
TEST(Screen, PlacesAndColoursOutOfRangeAreIllegal) {
  Screen screen;
  EXPECT_EQ(ErrorOf([&] { screen.PlaceCursor(25, 80); }), 0);
  EXPECT_EQ(ErrorOf([&] { screen.PlaceCursor(26, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { screen.PlaceCursor(1, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { screen.PlaceCursor(0, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { screen.SetColour(31, 15); }), 0);
  EXPECT_EQ(ErrorOf([&] { screen.SetColour(32, 0); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { screen.SetColour(7, 16); }), kIllegalFunctionCall);
}

TEST(Screen, WrapAndScroll) {
  Screen screen;
  screen.ClearScreen();
  screen.PlaceCursor(3, 61);
  screen.ScreenWriteLine(std::string(20, 'a'));  // fits exactly in columns 61 to 80
  EXPECT_EQ(RowText(screen, 3).substr(60), std::string(20, 'a'));
  // Filling column 80 exactly must not add a row: the line end moves from row 3 to row 4, not to
  // row 5.
  EXPECT_EQ(screen.row(), 4);
  screen.PlaceCursor(5, 61);
  screen.ScreenWriteLine(std::string(21, 'b'));  // moved whole to the next row
  EXPECT_EQ(RowText(screen, 5), std::string(80, ' '));
  EXPECT_EQ(RowText(screen, 6).substr(0, 21), std::string(21, 'b'));
  EXPECT_EQ(screen.row(), 7);
  screen.PlaceCursor(8, 1);
  screen.ScreenWriteLine(std::string(85, 'c'));  // from column 1: wraps after column 80
  // 85 characters are longer than any row, so moving them whole cannot help: 80 stay on row 8 and
  // 5 go on to row 9.
  EXPECT_EQ(RowText(screen, 9).substr(0, 6), "ccccc ");
  screen.PlaceCursor(1, 1);
  screen.ScreenWriteLine("top");
  screen.PlaceCursor(25, 1);
  screen.WriteText("row 25");
  screen.PlaceCursor(24, 1);
  screen.ScreenWriteLine("last");  // the line end on row 24 scrolls rows 1 to 24
  EXPECT_EQ(RowText(screen, 1).substr(0, 3), "   ");
  EXPECT_EQ(RowText(screen, 23).substr(0, 4), "last");
  EXPECT_EQ(RowText(screen, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(screen, 25).substr(0, 6), "row 25");
  EXPECT_EQ(screen.row(), 24);
  screen.PlaceCursor(25, 1);
  screen.LineEnd();  // from row 25 as well
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(RowText(screen, 25).substr(0, 6), "row 25");
}

// The sink holds a pointer to this object, so it must stay in place and outlive the console; the
// tests declare it first.
struct Captured {
  std::string bytes;
  Console::Sink sink() {
    return [this](const char* data, std::size_t size) { bytes.append(data, size); };
  }
};

TEST(Console, RedirectedTextHasCrLfAndNoTraceOfPlacesOrColours) {
  // The inner block destroys the console before the bytes are compared, as there is no Flush()
  // here.
  Captured out;
  {
    Console console(ConsoleSetting{}, out.sink());
    console.ClearScreen();
    console.SetColour(15, 0);
    console.PlaceCursor(1, 25);
    console.ScreenWriteLine("Quorlen");
    console.PlaceCursor(10, 47);
    console.ScreenWriteLine("");
    console.WriteText("*Break*");
  }
  EXPECT_EQ(out.bytes, "Quorlen\r\n\r\n*Break*");
}

TEST(Console, RepeatedWritesGiveTheirBytesOncePerRepeat) {
  Captured out;
  {
    Console console(ConsoleSetting{}, out.sink());
    console.WriteText("<");
    console.BeginRepeatable();
    console.PlaceCursor(10, 28);
    console.ScreenWriteLine("Reading");
    console.ScreenWriteLine("08-26-94");
    // The repeats come on top of the pass already written, so the text appears 100001 times.
    console.Repeat(100000);
    console.WriteText(">");
  }
  std::string expected = "<";
  for (int i = 0; i < 100001; ++i) expected += "Reading\r\n08-26-94\r\n";
  EXPECT_EQ(out.bytes, expected + ">");
}

TEST(Console, TerminalGetsOnlyWhatChanges) {
  Captured out;
  ConsoleSetting setting;
  setting.terminal = true;
  Console console(setting, out.sink());
  console.ClearScreen();
  console.SetColour(14, 0);
  console.PlaceCursor(10, 47);
  console.ScreenWriteLine("08-26-94");
  console.Flush();
  // Colour 14 is bright (8) plus 6, which is 93 in ANSI terms. The last sequence puts the cursor
  // where the line end left it.
  EXPECT_NE(out.bytes.find("\x1b[10;47H\x1b[0;93;40m08-26-94\x1b[11;1H"), std::string::npos);
  out.bytes.clear();
  console.BeginRepeatable();
  console.PlaceCursor(10, 47);
  console.ScreenWriteLine("08-26-94");
  console.Repeat(1000);
  console.Flush();
  // The same text in the same place and colour changes no cell, and the cursor ends where it was,
  // so nothing is sent.
  EXPECT_EQ(out.bytes, "");
  console.PlaceCursor(10, 47);
  console.ScreenWriteLine("08-26-95");
  console.PlaceCursor(10, 47);
  console.ScreenWriteLine("08-27-94");
  console.Flush();
  // Only the state at the flush counts, so the 5 of the first line is never sent. Against 08-26-94
  // just the fifth character differs, at column 47 + 4 = 51.
  EXPECT_EQ(out.bytes, "\x1b[10;51H7\x1b[11;1H");
}

TEST(Console, TerminalShowsEveryByteAsItsGlyph) {
  Captured out;
  ConsoleSetting setting;
  setting.terminal = true;
  Console console(setting, out.sink());
  console.ClearScreen();
  out.bytes.clear();
  console.ScreenWriteLine("\n\x1b\xcd");
  console.Flush();
  // Line feed and escape are drawn as their code page 437 glyphs, not acted on; the three glyphs
  // here take three UTF-8 bytes each.
  EXPECT_EQ(out.bytes, "\xe2\x97\x99\xe2\x86\x90\xe2\x95\x90\x1b[2;1H");
  setting.utf8 = false;
  Captured plain;
  Console ascii(setting, plain.sink());
  ascii.ClearScreen();
  plain.bytes.clear();
  // The literal is split because a hex escape takes every hex digit after it, and would swallow
  // the a.
  ascii.ScreenWriteLine(
      "\n\x1b\x9b"
      "a");
  // Without UTF-8, the two control bytes and the one above ASCII each become a question mark.
  EXPECT_EQ(plain.bytes, "???a\x1b[2;1H");
}

}  // namespace
}  // namespace quorlen
