/*
 * Compares the lines of the MONO bulletin byte for byte with a frame laid out by hand.
 * ExpectedLines holds the text of the numbered lines, their figures taken from the sample inputs
 * by F and set at their columns by At. ExpectedFile picks and orders those lines for one layout,
 * and the first test sets the result against MonoBulletinLines. The title line has a test of its
 * own for empty, long and unprintable texts.
 */
#include "bulletins/mono_bulletin.h"

#include <gtest/gtest.h>

#include <map>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

using testing::Cp437;
using testing::SampleInputs;

// A frame line built from the columns at which its pieces stand, blanks between them.
std::string At(std::initializer_list<std::pair<int, std::string>> pieces) {
  // Columns count bytes of code page 437, where a box character is one byte, so pieces are
  // converted before they are placed. The 17 bytes of "║  Total Calls : " fill columns 1 to 17,
  // and field 1 starts at column 18.
  std::string line(78, ' ');
  for (const auto& [column, text] : pieces) {
    const std::string bytes = Cp437(text);
    // As many bytes go out as come in, so the line stays 78 long while the piece ends by column
    // 78; one that ran over would lengthen it.
    line.replace(static_cast<std::size_t>(column - 1), bytes.size(), bytes);
  }
  return line;
}

// Five nodes are asked for whatever layout is under test, so the sample fields used here must not
// change with the node count.
std::string F(int field) { return SampleInputs(5).fields[field]; }

// Every line of the fullest layout, keyed by its number; lines 7 to 9 in both forms.
std::map<std::string, std::string> ExpectedLines() {
  // clang-format off
  return {
      {"1", "  Test BBS: Statistics 08-01-94 to 08-26-94"},
      {"2", "\xC9" + std::string(76, '\xCD') + "\xBB"},
      {"3", At({{1, "║  Total Calls : "}, {18, F(1)}, {28, "Calls"}, {40, "1200 Baud: "}, {51, F(6)}, {56, "   19200 Baud: "}, {71, F(13)}, {76, "  ║"}})},
      {"4", At({{1, "║  Local Logons: "}, {18, F(2)}, {23, "    Per Day"}, {40, "2400 Baud: "}, {51, F(7)}, {56, "   21600 Baud: "}, {71, F(59)}, {76, "  ║"}})},
      {"5", At({{1, "║"}, {28, "33.33"}, {40, "4800 Baud: "}, {51, F(8)}, {56, "   24000 Baud: "}, {71, F(60)}, {76, "  ║"}})},
      {"6", At({{1, "║  Node 1 Calls: "}, {18, F(3)}, {40, "9600 Baud: "}, {51, F(9)}, {56, "   26400 Baud: "}, {71, F(61)}, {76, "  ║"}})},
      {"7 plain", At({{1, "║"}, {28, "Calls"}, {39, "12000 Baud: "}, {51, F(10)}, {56, "   28800 Baud: "}, {71, F(62)}, {76, "  ║"}})},
      {"7 node", At({{1, "║  Node 2 Calls: "}, {18, F(4)}, {28, "Calls"}, {39, "12000 Baud: "}, {51, F(10)}, {56, "   28800 Baud: "}, {71, F(62)}, {76, "  ║"}})},
      {"8 plain", At({{1, "║"}, {26, "Per  Hour    14400 Baud: "}, {51, F(11)}, {56, "   38400 Baud: "}, {71, F(14)}, {76, "  ║"}})},
      {"8 node", At({{1, "║  Node 3 Calls: "}, {18, F(5)}, {23, "   Per  Hour    14400 Baud: "}, {51, F(11)}, {56, "   38400 Baud: "}, {71, F(14)}, {76, "  ║"}})},
      {"9 plain", At({{1, "║"}, {28, "1.38"}, {39, "16800 Baud: "}, {51, F(12)}, {56, "   57600 Baud: "}, {71, F(15)}, {76, "  ║"}})},
      {"9 node", At({{1, "║  Node 4 Calls: "}, {18, F(23)}, {28, "1.38"}, {39, "16800 Baud: "}, {51, F(12)}, {56, "   57600 Baud: "}, {71, F(15)}, {76, "  ║"}})},
      {"10", At({{1, "║  Node 5 Calls: "}, {18, F(63)}, {78, "║"}})},
      {"11", At({{1, "║"}, {78, "║"}})},
      {"12", At({{1, "║"}, {11, "ASCII Mode: "}, {23, F(56)}, {28, "   ANSI Mode: "}, {42, F(57)}, {47, "   RIPScrip Mode: "}, {65, F(58)}, {78, "║"}})},
      {"14", At({{1, "║    Calls Received During the A.M."}, {45, "Calls Received During the P.M.   ║"}})},
      {"15", At({{1, "║    "}, {6, "══════════════════════════════"}, {45, "══════════════════════════════"}, {75, "   ║"}})},
      {"16", At({{1, "║"}, {7, "00-01:  "}, {15, F(30)}, {20, "    06-07:  "}, {32, F(36)}, {46, "12-01:  "}, {54, F(42)}, {59, "    06-07:  "}, {71, F(48)}, {76, "  ║"}})},
      {"17", At({{1, "║"}, {7, "01-02:  "}, {15, F(31)}, {20, "    07-08:  "}, {32, F(37)}, {46, "01-02:  "}, {54, F(43)}, {59, "    07-08:  "}, {71, F(49)}, {76, "  ║"}})},
      {"18", At({{1, "║"}, {7, "02-03:  "}, {15, F(32)}, {20, "    08-09:  "}, {32, F(38)}, {46, "02-03:  "}, {54, F(44)}, {59, "    08-09:  "}, {71, F(50)}, {76, "  ║"}})},
      {"19", At({{1, "║"}, {7, "03-04:  "}, {15, F(33)}, {20, "    09-10:  "}, {32, F(39)}, {46, "03-04:  "}, {54, F(45)}, {59, "    09-10:  "}, {71, F(51)}, {76, "  ║"}})},
      {"20", At({{1, "║"}, {7, "04-05:  "}, {15, F(34)}, {20, "    10-11:  "}, {32, F(40)}, {46, "04-05:  "}, {54, F(46)}, {59, "    10-11:  "}, {71, F(52)}, {76, "  ║"}})},
      {"21", At({{1, "║"}, {7, "05-06:  "}, {15, F(35)}, {20, "    11-12:  "}, {32, F(41)}, {46, "05-06:  "}, {54, F(47)}, {59, "    11-12:  "}, {71, F(53)}, {76, "  ║"}})},
      {"22", "\xC8" + std::string(76, '\xCD') + "\xBC"},
      {"24", At({{1, "║   Dropped Carriers   : "}, {26, F(16)}, {31, "  Bad Uploads: "}, {46, F(54)}, {51, "  Files Downloaded: "}, {71, F(24)}, {76, "  ║"}})},
      {"25", At({{1, "║   Incorrect Password : "}, {26, F(17)}, {31, "   Attempted"}, {53, "Files Uploaded  : "}, {71, F(25)}, {76, "  ║"}})},
      {"27", At({{1, "║   Exceeded Time Limit: "}, {26, F(18)}, {31, "  SysOp Paged: "}, {46, F(21)}, {51, "  Messages Entered: "}, {71, F(26)}, {76, "  ║"}})},
      {"28", At({{1, "║   Keyboard Time Out  : "}, {26, F(19)}, {53, "Bulletins Read  : "}, {71, F(27)}, {76, "  ║"}})},
      {"30", At({{1, "║   Calls by Locked Out: "}, {26, F(20)}, {31, "  # New Users: "}, {46, F(22)}, {51, "  Doors Executed  : "}, {71, F(28)}, {76, "  ║"}})},
      {"31", At({{1, "║   and Deleted Users"}, {53, "Door Bulls Read : "}, {71, F(29)}, {76, "  ║"}})},
      {"33", "  Statistics by Quorlen (V 2.1)   SysOp: The SysOp"},
      {"34", " "},
      {"35", "@PAUSE@"},
  };
  // clang-format on
}

std::vector<std::string> ExpectedFile(int nodes) {
  // operator[] adds an empty string for a key the map lacks, so a mistyped key turns into a blank
  // expected line.
  auto lines = ExpectedLines();
  std::vector<std::string> file;
  for (const char* key : {"1", "2", "3", "4", "5", "6"}) file.push_back(lines[key]);
  file.push_back(lines[nodes >= 2 ? "7 node" : "7 plain"]);
  file.push_back(lines[nodes >= 3 ? "8 node" : "8 plain"]);
  file.push_back(lines[nodes >= 4 ? "9 node" : "9 plain"]);
  if (nodes >= 5) file.push_back(lines["10"]);
  // The keys are line numbers of the fullest layout. Numbers 13, 23, 26, 29 and 32 have no entry,
  // because the blank row (11) or a border (2 or 22) is used again there.
  for (const char* key :
       {"11", "12", "11", "14", "15", "16", "17", "18", "19", "20", "21", "22", "2",
        "24", "25", "11", "27", "28", "11", "30", "31", "22", "33", "34", "35"}) {
    file.push_back(lines[key]);
  }
  return file;
}

TEST(MonoBulletin, WholeFileForEveryNodeCount) {
  for (const auto& c : testing::kNodeCountCases) {
    SCOPED_TRACE(c.node_count);
    const std::vector<std::string> lines = MonoBulletinLines(SampleInputs(c.node_count));
    const std::vector<std::string> expected = ExpectedFile(c.layout);
    EXPECT_EQ(lines.size(), c.layout == 5 ? 35u : 34u);
    // A wrong length must stop the test here, since the loop indexes both vectors by the size of
    // one.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
}

TEST(MonoBulletin, TitleLineTakesItsTextsUnchanged) {
  BulletinInputs in = SampleInputs(1);
  in.title_name = "";
  in.start_date = "";
  in.end_date = "";
  // With empty texts the fixed parts remain, down to the blank after "to".
  EXPECT_EQ(MonoBulletinLines(in)[0], "  : Statistics  to ");
  // These 304 bytes run far past the 78 of the frame and end in an escape sequence: the title is
  // neither cut nor padded, and control bytes pass through.
  in.title_name = std::string(300, '\xB0') + "\x1b[5m";
  in.start_date = "\n\r";
  EXPECT_EQ(MonoBulletinLines(in)[0], "  " + in.title_name + ": Statistics \n\r to ");
}

}  // namespace
}  // namespace quorlen
