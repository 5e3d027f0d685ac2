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
  std::vector<std::size_t> bytes = {6, 47 + title_and_dates, 87, 138, 138, 124, 131};
  bytes.push_back(layout >= 2 ? 138 : 124);
  bytes.push_back(layout >= 3 ? 138 : 124);
  bytes.push_back(layout >= 4 ? 138 : 124);
  for (const std::size_t b : layout >= 5 ? std::array<std::size_t, 5>{104, 83, 132, 83, 111}
                                         : std::array<std::size_t, 5>{90, 132, 83, 97, 83}) {
    bytes.push_back(b);
  }
  for (int row = 15; row <= 20; ++row) bytes.push_back(146);
  for (const std::size_t b : {83, 5, 90, 132, 125, 83, 132, 118, 83, 132, 111, 83})
    bytes.push_back(b);
  bytes.push_back(26 + product_texts);
  bytes.push_back(5);
  bytes.push_back(16);
  return bytes;
}

// A terminal of 80 x 35 that follows the sequences the bulletin uses: cursor row, column
// forward, erase, colours (ignored). Returns the rows as code-page-437 bytes.
std::vector<std::string> Render(const std::vector<std::string>& lines) {
  std::vector<std::string> screen(36, std::string(80, ' '));
  int row = 1;
  int column = 1;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\x1b') {
        screen[row][column++ - 1] = line[i];
        continue;
      }
      std::size_t end = i + 1;
      if (line[end] != '[') {  // "@CLS@" after a lone escape byte
        i = end - 1;
        continue;
      }
      while (!std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
      const std::string argument = line.substr(i + 2, end - i - 2);
      if (line[end] == 'H') {
        row = std::stoi(argument);
        column = 1;
      } else if (line[end] == 'C') {
        column += std::stoi(argument);
      } else if (line[end] == 'J') {
        row = column = 1;
      }
      i = end;
    }
    ++row;
    column = 1;
  }
  return screen;
}

TEST(AnsiBulletin, LineBytesForEveryNodeCount) {
  const struct {
    std::int16_t node_count;
    int layout;
  } cases[] = {{-32768, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {32767, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node_count);
    const std::vector<std::string> lines = AnsiBulletinLines(SampleInputs(c.node_count));
    const std::vector<std::size_t> expected = ExpectedByteCounts(c.layout, 24, 41 + 9);
    ASSERT_EQ(lines.size(), 36u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), expected[i]) << "line " << i + 1;
      if (i >= 2) {
        EXPECT_TRUE(lines[i].starts_with("\x1b[" + std::to_string(i) + "H")) << i + 1;
      }
    }
    EXPECT_EQ(lines.front(), "\x1b@CLS@");
    EXPECT_EQ(lines.back(), "\x1b[35H\x1b[0m@PAUSE@");
  }
  EXPECT_EQ(AnsiBulletinLines(SampleInputs(0)), AnsiBulletinLines(SampleInputs(-7)));
  EXPECT_EQ(AnsiBulletinLines(SampleInputs(5)), AnsiBulletinLines(SampleInputs(32767)));
}

TEST(AnsiBulletin, ByteViewOfTheTotalCallsRow) {
  BulletinInputs in = SampleInputs(1);
  in.fields.display_field[1] = "123  ";
  in.fields.display_field[6] = "4    ";
  in.fields.display_field[13] = "17   ";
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
  EXPECT_EQ(AnsiBulletinLines(in)[3],
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(AnsiBulletin, OnScreenFramesAreTheirWidthAndValuesStandInTheirColumns) {
  for (const std::int16_t nodes : {1, 4, 5}) {
    SCOPED_TRACE(nodes);
    const std::vector<std::string> screen = Render(AnsiBulletinLines(SampleInputs(nodes)));
    for (int row = 2; row <= 32; ++row) {
      if (row == 22) continue;
      const char left = row == 2 || row == 23 ? '\xC9' : row == 21 || row == 32 ? '\xC8' : '\xBA';
      const char right = row == 2 || row == 23 ? '\xBB' : row == 21 || row == 32 ? '\xBC' : '\xBA';
      EXPECT_EQ(screen[row][0], left) << row;
      EXPECT_EQ(screen[row][77], right) << row;
      EXPECT_EQ(screen[row].substr(78), "  ") << row;
    }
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
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(value(15 + k, 15), std::to_string(30 + k) + "   ");
      EXPECT_EQ(value(15 + k, 32), std::to_string(36 + k) + "   ");
      EXPECT_EQ(value(15 + k, 54), std::to_string(42 + k) + "   ");
      EXPECT_EQ(value(15 + k, 71), std::to_string(48 + k) + "   ");
    }
    EXPECT_EQ(value(24, 26), "16   ");
    EXPECT_EQ(value(24, 46), "54   ");
    EXPECT_EQ(value(31, 71), "29   ");
    EXPECT_EQ(screen[1].substr(1, 42), " Test BBS: Statistics 08-01-94 to 08-26-94");
    if (nodes >= 5) {
      EXPECT_EQ(value(10, 18), "63   ");
      EXPECT_EQ(
          screen[14].substr(0, 78),
          Cp437("║    ═══ Calls During the A.M. ═══          ═══ Calls During the P.M. ═══    ║"));
    } else {
      EXPECT_EQ(value(9, 18), nodes >= 4 ? "23   " : "     ");
      EXPECT_EQ(
          screen[13].substr(0, 78),
          Cp437("║    Calls Received During the A.M.         Calls Received During the P.M.   ║"));
    }
  }
}

TEST(AnsiBulletin, EmptyTitleAndDates) {
  BulletinInputs in = SampleInputs(1);
  in.title_name = in.start_date = in.end_date = "";
  EXPECT_EQ(AnsiBulletinLines(in)[1],
            "\x1b[40m\x1b[2J\x1b[1C\x1b[0;1;33m :\x1b[1;36m Statistics  to ");
  EXPECT_EQ(
      AnsiBulletinLines(in)[33],
      "\x1b[33H\x1b[1;36m  Statistics by Quorlen (V 2.1)\x1b[1;37m   SysOp: \x1b[1;33mThe SysOp");
}

}  // namespace
}  // namespace quorlen
