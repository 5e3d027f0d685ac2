/*
 * Checks the lines of the ANSI bulletin in three separate ways: against a file written out by
 * hand, against a table of byte counts, and by drawing them on a small model terminal and reading
 * its cells. The layout, from 1 to 5, decides which node rows appear and where the rows below them
 * stand. From the third line on, the line at index i opens by moving to screen row i, so list
 * indexes, cursor rows and the rows Render returns agree. A change to the bulletin's wording or
 * spacing has to be made in the hand-written file and in the byte counts alike.
 */
#include "bulletins/ansi_bulletin.h"

#include <gtest/gtest.h>

#include <array>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

using testing::Cp437;
using testing::SampleInputs;

// The byte count of each line before its line end, for node counts up to 1, 2, 3, 4 and from 5.
std::vector<std::size_t> ExpectedByteCounts(int layout, std::size_t title_and_dates,
                                            std::size_t product_texts) {
  // The fixed part of each count includes the escape sequences. The title line, for instance, has
  // 29 bytes of sequences and 18 of fixed text, 47 in all, before the title and the two dates are
  // added.
  std::vector<std::size_t> bytes = {6, 47 + title_and_dates, 87, 138, 138, 124, 131};
  // Rows 7, 8 and 9 gain a node's label and value with the second, third and fourth node; without
  // it they hold blanks and come out 14 bytes shorter.
  bytes.push_back(layout >= 2 ? 138 : 124);
  bytes.push_back(layout >= 3 ? 138 : 124);
  bytes.push_back(layout >= 4 ? 138 : 124);
  // Rows 10 to 14. With five nodes, row 10 carries the fifth node and the 132-byte row of graphics
  // modes moves from row 11 to row 12.
  for (const std::size_t b : layout >= 5 ? std::array<std::size_t, 5>{104, 83, 132, 83, 111}
                                         : std::array<std::size_t, 5>{90, 132, 83, 97, 83}) {
    bytes.push_back(b);
  }
  // The six rows of hourly counts, the same in every layout.
  for (int row = 15; row <= 20; ++row) bytes.push_back(146);
  for (const std::size_t b : {83, 5, 90, 132, 125, 83, 132, 118, 83, 132, 111, 83})
    bytes.push_back(b);
  // Row 33 has one cursor move of 5 bytes and three colour changes of 7, which makes 26; the rest
  // is text.
  bytes.push_back(26 + product_texts);
  bytes.push_back(5);
  // Row 35: 5 bytes of cursor move, 4 of colour reset and the 7 of @PAUSE@.
  bytes.push_back(16);
  return bytes;
}

// A terminal of 80 x 35 that follows the sequences the bulletin uses: cursor row, column
// forward, erase, colours (ignored). Returns the rows as code-page-437 bytes.
std::vector<std::string> Render(const std::vector<std::string>& lines) {
  // Row 0 stays unused, so that rows can be indexed from 1 as the cursor sequences count them;
  // columns are 1-based too and lose one on each write.
  std::vector<std::string> screen(36, std::string(80, ' '));
  int row = 1;
  int column = 1;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\x1b') {
        // There is no wrapping and no scrolling: the lines drawn must keep within 80 columns and
        // 35 rows.
        screen[row][column++ - 1] = line[i];
        continue;
      }
      std::size_t end = i + 1;
      if (line[end] != '[') {  // "@CLS@" after a lone escape byte
        // Only the escape byte is passed over; the text after it is drawn like any other.
        i = end - 1;
        continue;
      }
      while (!std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
      // The characters between the bracket and the final letter: for a move to row 15 the escape
      // is at i, the H at i + 4, and the two characters from i + 2 are "15".
      const std::string argument = line.substr(i + 2, end - i - 2);
      if (line[end] == 'H') {
        // std::stoi throws on an empty argument, so a cursor move without a number would end the
        // test; the bulletin writes the number each time.
        row = std::stoi(argument);
        column = 1;
      } else if (line[end] == 'C') {
        column += std::stoi(argument);
      } else if (line[end] == 'J') {
        // Only the cursor goes home, the cells keep their contents. The title then overwrites the
        // "@CLS@" drawn in row 1 from column 2 on, and column 1 keeps its first byte.
        row = column = 1;
      }
      i = end;
    }
    // Stands for the CR LF that follows each line in the file.
    ++row;
    column = 1;
  }
  return screen;
}

// A line written out by hand: "^" is the escape byte, box characters are written as such.
std::string E(const std::string& text) {
  // The conversion comes first, so that the loop works on single code-page-437 bytes.
  std::string bytes = Cp437(text);
  for (char& c : bytes) {
    if (c == '^') c = '\x1b';
  }
  return bytes;
}
// Runs of blanks, counted instead of typed, for the wide gaps in the rows below.
std::string B(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
// Runs of the double horizontal line. The byte is already code page 437, so a run is joined to the
// result of E and not passed through it.
std::string R(int count) { return std::string(static_cast<std::size_t>(count), '\xCD'); }

// The row of graphics modes is the same in every layout but for the screen row it moves to: 12
// with five nodes, 11 otherwise.
std::string GraphicsRow(int row) {
  return E("^[" + std::to_string(row) +
           "H║        ^[1;35m ASCII Mode: ^[1;37m56     ^[1;35m ANSI Mode: ^[1;37m57     "
           "^[1;35m RIPScrip Mode: ^[1;37m58   ^[1;34m        ║");
}

// The whole file for the sample inputs, line by line, from the line table.
std::string ExpectedFile(int layout) {
  // clang-format off
  std::vector<std::string> lines = {
      E("^@CLS@"),
      E("^[40m^[2J^[1C^[0;1;33m Test BBS:^[1;36m Statistics 08-01-94 to 08-26-94"),
      E("^[2H^[34m╔") + R(76) + E("╗"),
      E("^[3H║  ^[0;36mTotal Calls : ^[1;37m1        ^[0;33m Calls       ^[0;32m1200 Baud: ^[1;37m6      ^[0;32m 19200 Baud: ^[1;37m13   ^[1;34m  ║"),
      E("^[4H║  ^[0;36mLocal Logons: ^[1;37m2        ^[0;33mPer Day     ^[0;32m 2400 Baud: ^[1;37m7     ^[0;32m  21600 Baud: ^[1;37m59   ^[1;34m  ║"),
      E("^[5H║") + B(24) + E("^[1;37m  33.33^[0;32m       4800 Baud: ^[1;37m8       ^[0;32m24000 Baud: ^[1;37m60   ^[1;34m  ║"),
      E("^[6H║  ^[0;37mNode 1 Calls: ^[1;37m3") + B(20) + E("^[0;32m 9600 Baud: ^[1;37m9      ^[0;32m 26400 Baud: ^[1;37m61   ^[1;34m  ║"),
      layout >= 2 ? E("^[7H║  ^[0;37mNode 2 Calls: ^[1;37m4       ^[0;33m  Calls      ^[0;32m12000 Baud: ^[1;37m10     ^[0;32m 28800 Baud: ^[1;37m62   ^[1;34m  ║")
                  : E("^[7H║") + B(25) + E("^[0;33m Calls      ^[0;32m12000 Baud: ^[1;37m10     ^[0;32m 28800 Baud: ^[1;37m62   ^[1;34m  ║"),
      layout >= 3 ? E("^[8H║  ^[0;37mNode 3 Calls: ^[1;37m5       ^[0;33mPer  Hour    ^[0;32m14400 Baud: ^[1;37m11     ^[0;32m 38400 Baud: ^[1;37m14   ^[1;34m  ║")
                  : E("^[8H║") + B(24) + E("^[0;33mPer  Hour    ^[0;32m14400 Baud: ^[1;37m11     ^[0;32m 38400 Baud: ^[1;37m14   ^[1;34m  ║"),
      layout >= 4 ? E("^[9H║  ^[0;37mNode 4 Calls: ^[1;37m23      ^[1;37m  1.38       ^[0;32m16800 Baud: ^[1;37m12     ^[0;32m 57600 Baud: ^[1;37m15   ^[1;34m  ║")
                  : E("^[9H║") + B(24) + E("^[1;37m  1.38^[0;32m       16800 Baud: ^[1;37m12     ^[0;32m 57600 Baud: ^[1;37m15   ^[1;34m  ║"),
  };
  // Both branches add five lines, rows 10 to 14, so everything from row 15 down keeps its place
  // whatever the layout.
  if (layout >= 5) {
    lines.push_back(E("^[10H║  ^[0;37mNode 5 Calls: ^[1;37m63   ") + B(53) + E("^[1;34m  ║"));
    lines.push_back(E("^[11H║") + B(76) + E("║"));
    lines.push_back(GraphicsRow(12));
    lines.push_back(E("^[13H║") + B(76) + E("║"));
    lines.push_back(E("^[14H║    ═══ ^[1;31mCalls During the A.M.^[1;34m ═══          ═══^[1;31m Calls During the P.M.^[1;34m ═══    ║"));
  } else {
    // The fifth node's place is blank, yet the row still switches to the frame's colour before its
    // right edge.
    lines.push_back(E("^[10H║") + B(74) + E("^[1;34m  ║"));
    lines.push_back(GraphicsRow(11));
    lines.push_back(E("^[12H║") + B(76) + E("║"));
    lines.push_back(E("^[13H║ ^[1;31m   Calls Received During the A.M.         Calls Received During the P.M.^[1;34m   ║"));
    lines.push_back(E("^[14H║    ") + R(30) + B(9) + R(30) + E("   ║"));
  }
  // Each row holds four hours, six apart: the first reads hours 0, 6, 12 and 18, with the sample
  // values 30, 36, 42 and 48.
  for (const char* line : {
      "^[15H║    ^[1;33m 00-01:  ^[1;37m30       ^[1;33m06-07:  ^[1;37m36            ^[1;33m12-01:  ^[1;37m42       ^[1;33m06-07:  ^[1;37m48   ^[1;34m  ║",
      "^[16H║    ^[1;33m 01-02:  ^[1;37m31       ^[1;33m07-08:  ^[1;37m37            ^[1;33m01-02:  ^[1;37m43       ^[1;33m07-08:  ^[1;37m49   ^[1;34m  ║",
      "^[17H║    ^[1;33m 02-03:  ^[1;37m32       ^[1;33m08-09:  ^[1;37m38            ^[1;33m02-03:  ^[1;37m44       ^[1;33m08-09:  ^[1;37m50   ^[1;34m  ║",
      "^[18H║    ^[1;33m 03-04:  ^[1;37m33       ^[1;33m09-10:  ^[1;37m39            ^[1;33m03-04:  ^[1;37m45       ^[1;33m09-10:  ^[1;37m51   ^[1;34m  ║",
      "^[19H║    ^[1;33m 04-05:  ^[1;37m34       ^[1;33m10-11:  ^[1;37m40            ^[1;33m04-05:  ^[1;37m46       ^[1;33m10-11:  ^[1;37m52   ^[1;34m  ║",
      "^[20H║    ^[1;33m 05-06:  ^[1;37m35       ^[1;33m11-12:  ^[1;37m41            ^[1;33m05-06:  ^[1;37m47       ^[1;33m11-12:  ^[1;37m53   ^[1;34m  ║"}) {
    lines.push_back(E(line));
  }
  // The bottom of the first frame, an empty row 22, the second frame in rows 23 to 32, and the
  // closing lines. These are the same in every layout.
  for (const std::string& line : {
      E("^[21H╚") + R(76) + E("╝"),
      E("^[22H"),
      E("^[23H^[1;34m╔") + R(76) + E("╗"),
      E("^[24H║   ^[0;36mDropped Carriers   : ^[1;37m16    ^[0;37m Bad Uploads: ^[1;37m54     ^[0;36mFiles Downloaded: ^[1;37m24   ^[1;34m  ║"),
      E("^[25H║   ^[0;36mIncorrect Password : ^[1;37m17    ^[0;37m  Attempted          ^[0;36mFiles Uploaded  : ^[1;37m25   ^[1;34m  ║"),
      E("^[26H║") + B(76) + E("║"),
      E("^[27H║   ^[0;32mExceeded Time Limit: ^[1;37m18    ^[0;36m SysOp Paged: ^[1;37m21     ^[0;32mMessages Entered: ^[1;37m26   ^[1;34m  ║"),
      E("^[28H║   ^[0;32mKeyboard Time Out  : ^[1;37m19   ") + B(22) + E("^[0;32mBulletins Read  : ^[1;37m27   ^[1;34m  ║"),
      E("^[29H║") + B(76) + E("║"),
      E("^[30H║   ^[0;37mCalls by Locked Out: ^[1;37m20    ^[0;32m # New Users: ^[1;37m22     ^[0;37mDoors Executed  : ^[1;37m28   ^[1;34m  ║"),
      E("^[31H║   ^[0;37mand Deleted Users") + B(31) + E("^[0;37mDoor Bulls Read : ^[1;37m29   ^[1;34m  ║"),
      E("^[32H╚") + R(76) + E("╝"),
      E("^[33H^[1;36m  Statistics by Quorlen (V 2.1)^[1;37m   SysOp: ^[1;33mThe SysOp"),
      E("^[34H"),
      E("^[35H^[0m@PAUSE@")}) {
    lines.push_back(line);
  }
  // clang-format on
  std::string file;
  // The last line ends in CR LF too.
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

TEST(AnsiBulletin, WholeFileForEveryNodeCount) {
  for (const auto& c : testing::kNodeCountCases) {
    SCOPED_TRACE(c.node_count);
    std::string file;
    for (const std::string& line : AnsiBulletinLines(SampleInputs(c.node_count))) {
      file += line + "\r\n";
    }
    // Both sides go through the same split, so they are compared line by line.
    EXPECT_EQ(testing::SplitCrLf(file), testing::SplitCrLf(ExpectedFile(c.layout)));
  }
}

TEST(AnsiBulletin, LineBytesForEveryNodeCount) {
  for (const auto& c : testing::kNodeCountCases) {
    SCOPED_TRACE(c.node_count);
    const std::vector<std::string> lines = AnsiBulletinLines(SampleInputs(c.node_count));
    // 24 is the 8 bytes of "Test BBS" and two dates of 8. The product and its "SysOp:" label take
    // 41 bytes, the sysop's name 9.
    const std::vector<std::size_t> expected = ExpectedByteCounts(c.layout, 24, 41 + 9);
    // An assertion that stops the test, because the loop below indexes the 36 expected counts by
    // the position of the actual line.
    ASSERT_EQ(lines.size(), 36u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), expected[i]) << "line " << i + 1;
      // The first two lines clear the screen and write the title without a move to a row.
      if (i >= 2) {
        EXPECT_TRUE(lines[i].starts_with("\x1b[" + std::to_string(i) + "H")) << i + 1;
      }
    }
    EXPECT_EQ(lines.front(), "\x1b@CLS@");
    EXPECT_EQ(lines.back(), "\x1b[35H\x1b[0m@PAUSE@");
  }
  // Node counts below 1 give one and the same bulletin, and so do those from 5 up to the largest
  // 16-bit value.
  EXPECT_EQ(AnsiBulletinLines(SampleInputs(0)), AnsiBulletinLines(SampleInputs(-7)));
  EXPECT_EQ(AnsiBulletinLines(SampleInputs(5)), AnsiBulletinLines(SampleInputs(32767)));
}

// Pins one row down to its bytes without the help of Cp437 or E, so a mistake in those helpers
// cannot hide one in the bulletin. The three fields are set to values of their own, each padded to
// five characters.
TEST(AnsiBulletin, ByteViewOfTheTotalCallsRow) {
  BulletinInputs in = SampleInputs(1);
  in.fields.display_field[1] = "123  ";
  in.fields.display_field[6] = "4    ";
  in.fields.display_field[13] = "17   ";
  // Unsigned, since values above 0x7F would not fit a signed char in a braced list.
  const unsigned char expected[] = {
      0x1B, 0x5B, 0x33, 0x48, 0xBA, 0x20, 0x20, 0x1B, 0x5B, 0x30, 0x3B, 0x33, 0x36, 0x6D,
      0x54, 0x6F, 0x74, 0x61, 0x6C, 0x20, 0x43, 0x61, 0x6C, 0x6C, 0x73, 0x20, 0x3A, 0x20,
      0x1B, 0x5B, 0x31, 0x3B, 0x33, 0x37, 0x6D, 0x31, 0x32, 0x33, 0x20, 0x20, 0x20, 0x20,
      0x20, 0x20, 0x1B, 0x5B, 0x30, 0x3B, 0x33, 0x33, 0x6D, 0x20, 0x43, 0x61, 0x6C, 0x6C,
      0x73, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x1B, 0x5B, 0x30, 0x3B, 0x33, 0x32,
      0x6D, 0x31, 0x32, 0x30, 0x30, 0x20, 0x42, 0x61, 0x75, 0x64, 0x3A, 0x20, 0x1B, 0x5B,
      0x31, 0x3B, 0x33, 0x37, 0x6D, 0x34, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x1B, 0x5B,
      0x30, 0x3B, 0x33, 0x32, 0x6D, 0x20, 0x31, 0x39, 0x32, 0x30, 0x30, 0x20, 0x42, 0x61,
      0x75, 0x64, 0x3A, 0x20, 0x1B, 0x5B, 0x31, 0x3B, 0x33, 0x37, 0x6D, 0x31, 0x37, 0x20,
      0x20, 0x20, 0x1B, 0x5B, 0x31, 0x3B, 0x33, 0x34, 0x6D, 0x20, 0x20, 0xBA};
  // The array has no terminating zero, so its size is passed along: 138 bytes, the count the table
  // gives for this row.
  EXPECT_EQ(AnsiBulletinLines(in)[3],
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Counts what a caller sees and not what is sent: the sequences take up bytes but no columns. The
// sample values read here differ from one another, so a field printed in another's place is
// noticed.
TEST(AnsiBulletin, OnScreenFramesAreTheirWidthAndValuesStandInTheirColumns) {
  for (const std::int16_t nodes : {1, 4, 5}) {
    SCOPED_TRACE(nodes);
    const std::vector<std::string> screen = Render(AnsiBulletinLines(SampleInputs(nodes)));
    for (int row = 2; row <= 32; ++row) {
      // Row 22 is the gap between the two frames and has no edges.
      if (row == 22) continue;
      const char left = row == 2 || row == 23 ? '\xC9' : row == 21 || row == 32 ? '\xC8' : '\xBA';
      const char right = row == 2 || row == 23 ? '\xBB' : row == 21 || row == 32 ? '\xBC' : '\xBA';
      EXPECT_EQ(screen[row][0], left) << row;
      EXPECT_EQ(screen[row][77], right) << row;
      // The frames are 78 columns wide; columns 79 and 80 must stay blank.
      EXPECT_EQ(screen[row].substr(78), "  ") << row;
    }
    // Takes the column as a terminal counts it, from 1, and returns the five characters a value is
    // padded to.
    const auto value = [&](int row, int column) { return screen[row].substr(column - 1, 5); };
    EXPECT_EQ(value(3, 18), "1    ");
    EXPECT_EQ(value(3, 51), "6    ");
    EXPECT_EQ(value(3, 71), "13   ");
    EXPECT_EQ(value(4, 71), "59   ");
    EXPECT_EQ(value(5, 28), "33.33");
    EXPECT_EQ(value(6, 18), "3    ");
    EXPECT_EQ(screen[9].substr(27, 4), "1.38");
    EXPECT_EQ(value(9, 71), "15   ");
    const int modes = nodes >= 5 ? 12 : 11;
    EXPECT_EQ(value(modes, 23), "56   ");
    EXPECT_EQ(value(modes, 42), "57   ");
    EXPECT_EQ(value(modes, 65), "58   ");
    // For k = 2, row 17 must show 32, 38, 44 and 50 in the four hour columns.
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(value(15 + k, 15), std::to_string(30 + k) + "   ");
      EXPECT_EQ(value(15 + k, 32), std::to_string(36 + k) + "   ");
      EXPECT_EQ(value(15 + k, 54), std::to_string(42 + k) + "   ");
      EXPECT_EQ(value(15 + k, 71), std::to_string(48 + k) + "   ");
    }
    EXPECT_EQ(value(24, 26), "16   ");
    EXPECT_EQ(value(24, 46), "54   ");
    EXPECT_EQ(value(31, 71), "29   ");
    // Read from column 2, where the title starts after the one step forward.
    EXPECT_EQ(screen[1].substr(1, 42), " Test BBS: Statistics 08-01-94 to 08-26-94");
    if (nodes >= 5) {
      EXPECT_EQ(value(10, 18), "63   ");
      EXPECT_EQ(
          screen[14].substr(0, 78),
          Cp437("║    ═══ Calls During the A.M. ═══          ═══ Calls During the P.M. ═══    ║"));
    } else {
      // With one node the place of the fourth is blank; with four it holds that node's count.
      EXPECT_EQ(value(9, 18), nodes >= 4 ? "23   " : "     ");
      EXPECT_EQ(
          screen[13].substr(0, 78),
          Cp437("║    Calls Received During the A.M.         Calls Received During the P.M.   ║"));
    }
  }
}

// Empty texts leave the 47 fixed bytes of the title line in place, colon and "to" included.
TEST(AnsiBulletin, EmptyTitleAndDates) {
  BulletinInputs in = SampleInputs(1);
  in.title_name = in.start_date = in.end_date = "";
  EXPECT_EQ(AnsiBulletinLines(in)[1],
            "\x1b[40m\x1b[2J\x1b[1C\x1b[0;1;33m :\x1b[1;36m Statistics  to ");
  // The sysop's row does not depend on the title or the dates.
  EXPECT_EQ(
      AnsiBulletinLines(in)[33],
      "\x1b[33H\x1b[1;36m  Statistics by Quorlen (V 2.1)\x1b[1;37m   SysOp: \x1b[1;33mThe SysOp");
}

}  // namespace
}  // namespace quorlen
