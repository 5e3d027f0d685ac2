/*
 * Lays the figures out as fixed-width text rows in two box-drawn frames, with a title line above
 * and the product line below. MonoBulletinLines adds the rows from top to bottom, and HourRow
 * builds the six rows of hours. The figures come from DerivedFields as finished text and are not
 * padded here, so the right edge lines up only while each field keeps the width that its row's
 * blanks allow for.
 */
#include "bulletins/mono_bulletin.h"

namespace quorlen {

using piece::Blanks;
using piece::Run;
using piece::Text;

namespace {

// Row k of the hours: the hours k, 6 + k, 12 + k and 18 + k.
std::string HourRow(const DerivedFields& f, int k, std::string_view a, std::string_view b,
                    std::string_view c) {
  // Row 0 shows the hours 0, 6, 12 and 18. Label b serves twice because 06-07 reads the same in
  // both halves of the day; a and c differ in row 0 alone, 00-01 against 12-01.
  return Line({Text("║"), Blanks(5), Text(a), Text("  "), f[kHourFields + k], Text("    "), Text(b),
               Text("  "), f[kHourFields + 6 + k], Blanks(9), Text(c), Text("  "),
               f[kHourFields + 12 + k], Text("    "), Text(b), Text("  "), f[kHourFields + 18 + k],
               Text("  ║")});
}

}  // namespace

std::vector<std::string> MonoBulletinLines(const BulletinInputs& in) {
  const DerivedFields& f = in.fields;
  const std::int16_t nodes = in.node_count;
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
  // clang-format off
  add(Line({Text("  "), in.title_name, Text(":"), Text(" Statistics "), in.start_date, Text(" to "), in.end_date}));
  // A framed row is 78 columns, 76 between two edges. Text turns the three UTF-8 bytes of an edge
  // into one, so count columns in characters, not in source bytes.
  add(Line({Text("╔"), Run(76, "═"), Text("╗")}));
  add(Line({Text("║  Total Calls : "), f[1], Blanks(5), Text("Calls"), Blanks(7), Text("1200 Baud: "), f[6], Text("   19200 Baud: "), f[13], Text("  ║")}));
  // The field numbers do not follow the screen: 19200 baud is field 13, 21600 to 28800 are 59 to
  // 62, and 38400 and 57600 are 14 and 15.
  add(Line({Text("║  Local Logons: "), f[2], Text("    Per Day"), Blanks(6), Text("2400 Baud: "), f[7], Text("   21600 Baud: "), f[59], Text("  ║")}));
  add(Line({Text("║"), Blanks(26), f.per_day_text, Blanks(7), Text("4800 Baud: "), f[8], Text("   24000 Baud: "), f[60], Text("  ║")}));
  add(Line({Text("║  Node 1 Calls: "), f[3], Blanks(17), Text("9600 Baud: "), f[9], Text("   26400 Baud: "), f[61], Text("  ║")}));
  // Without a second node, 26 blanks stand in for its label of 16 columns, its figure of 5 and the
  // gap of 5, so that "Calls" keeps its column. The rows of nodes 3 and 4 work likewise.
  if (nodes < 2) add(Line({Text("║"), Blanks(26), Text("Calls"), Blanks(6), Text("12000 Baud: "), f[10], Text("   28800 Baud: "), f[62], Text("  ║")}));
  else           add(Line({Text("║  Node 2 Calls: "), f[4], Blanks(5), Text("Calls"), Blanks(6), Text("12000 Baud: "), f[10], Text("   28800 Baud: "), f[62], Text("  ║")}));
  if (nodes < 3) add(Line({Text("║"), Blanks(24), Text("Per  Hour    14400 Baud: "), f[11], Text("   38400 Baud: "), f[14], Text("  ║")}));
  else           add(Line({Text("║  Node 3 Calls: "), f[5], Text("   Per  Hour    14400 Baud: "), f[11], Text("   38400 Baud: "), f[14], Text("  ║")}));
  if (nodes < 4) add(Line({Text("║"), Blanks(26), f.per_hour_text, Blanks(7), Text("16800 Baud: "), f[12], Text("   57600 Baud: "), f[15], Text("  ║")}));
  else           add(Line({Text("║  Node 4 Calls: "), f[23], Blanks(5), f.per_hour_text, Blanks(7), Text("16800 Baud: "), f[12], Text("   57600 Baud: "), f[15], Text("  ║")}));
  // This row is added only when needed, and nodes past the fifth get none. The label's 16 columns
  // and the 55 blanks leave 5 of the 76 for the figure.
  if (nodes >= 5) add(Line({Text("║  Node 5 Calls: "), f[63], Blanks(55), Text("║")}));
  add(Line({Text("║"), Blanks(76), Text("║")}));
  add(Line({Text("║"), Blanks(9), Text("ASCII Mode: "), f[56], Text("   ANSI Mode: "), f[57], Text("   RIPScrip Mode: "), f[58], Blanks(8), Text("║")}));
  add(Line({Text("║"), Blanks(76), Text("║")}));
  add(Line({Text("║    Calls Received During the A.M."), Blanks(9), Text("Calls Received During the P.M.   ║")}));
  add(Line({Text("║    "), Run(30, "═"), Blanks(9), Run(30, "═"), Text("   ║")}));
  add(HourRow(f, 0, "00-01:", "06-07:", "12-01:"));
  add(HourRow(f, 1, "01-02:", "07-08:", "01-02:"));
  add(HourRow(f, 2, "02-03:", "08-09:", "02-03:"));
  add(HourRow(f, 3, "03-04:", "09-10:", "03-04:"));
  add(HourRow(f, 4, "04-05:", "10-11:", "04-05:"));
  add(HourRow(f, 5, "05-06:", "11-12:", "05-06:"));
  add(Line({Text("╚"), Run(76, "═"), Text("╝")}));
  add(Line({Text("╔"), Run(76, "═"), Text("╗")}));
  add(Line({Text("║   Dropped Carriers   : "), f[16], Text("  Bad Uploads: "), f[54], Text("  Files Downloaded: "), f[24], Text("  ║")}));
  add(Line({Text("║   Incorrect Password : "), f[17], Text("   Attempted"), Blanks(10), Text("Files Uploaded  : "), f[25], Text("  ║")}));
  add(Line({Text("║"), Blanks(76), Text("║")}));
  add(Line({Text("║   Exceeded Time Limit: "), f[18], Text("  SysOp Paged: "), f[21], Text("  Messages Entered: "), f[26], Text("  ║")}));
  add(Line({Text("║   Keyboard Time Out  : "), f[19], Blanks(22), Text("Bulletins Read  : "), f[27], Text("  ║")}));
  add(Line({Text("║"), Blanks(76), Text("║")}));
  add(Line({Text("║   Calls by Locked Out: "), f[20], Text("  # New Users: "), f[22], Text("  Doors Executed  : "), f[28], Text("  ║")}));
  // The left text ends the label begun in the row above, where its figure stands.
  add(Line({Text("║   and Deleted Users"), Blanks(31), Text("Door Bulls Read : "), f[29], Text("  ║")}));
  add(Line({Text("╚"), Run(76, "═"), Text("╝")}));
  // Outside the frames there is no right edge to meet, so the name needs no fixed width.
  add(Line({Text(kProductText), Text(kSysopLabel), in.sysop_name}));
  add(Line({Text(" ")}));
  add(Line({Text("@PAUSE@")}));
  // clang-format on
  return lines;
}

}  // namespace quorlen
