/*
 * Composes the colour bulletin as 36 strings: one for the clear-screen code, then one for each of
 * the screen's 35 rows. The figures are laid into framed rows of 78 columns, and a small helper
 * class supplies the pieces that recur. Rows 7 to 14 vary with the node count, but both layouts
 * end at row 14, so the hours start at row 15 either way. Colour carries over from one string to
 * the next, so the strings look right only in the order they are added.
 */
#include "bulletins/ansi_bulletin.h"

namespace quorlen {

using piece::Blanks;
using piece::Esc;
using piece::Run;
using piece::Text;

namespace {

// Names no column, which a terminal takes as column 1: Row(15) gives "[15H", and Esc adds the
// escape before it.
std::string Row(int row) { return "[" + std::to_string(row) + "H"; }

class AnsiPieces {
 public:
  explicit AnsiPieces(const DerivedFields& fields) : fields_(fields) {}
  // The value piece of a display field, in bright white.
  std::string Value(int field) const { return Esc("[1;37m") + fields_[field]; }
  // The row end, back to the frame's bright blue.
  std::string RowEnd() const { return Esc("[1;34m") + Blanks(2) + Text("║"); }

  // The caller picks the row, since a fifth node moves this line from 11 to 12. Borders, blanks
  // and labels take 63 columns, so the three values must be five wide each to reach 78.
  std::string GraphicsModeRow(int row) const {
    return Line({Esc(Row(row) + "║"), Blanks(8), Esc("[1;35m ASCII Mode:"), Blanks(1), Value(56),
                 Blanks(2), Esc("[1;35m ANSI Mode:"), Blanks(1), Value(57), Blanks(2),
                 Esc("[1;35m RIPScrip Mode:"), Blanks(1), Value(58), Esc("[1;34m"), Blanks(8),
                 Text("║")});
  }

  // Row k of the hours: hours k and 6 + k, then 12 + k and 18 + k, labelled as the clock reads
  // them, so that the evening's second label is the morning's.
  std::string HourRow(int k, std::string_view first_am, std::string_view second,
                      std::string_view first_pm) const {
    // With k = 5 this is row 20 and shows hours 5, 11, 17 and 23, the last two labelled 05-06 and
    // 11-12. k must stay within 0 to 5, as 6 would reach past the last hour's field.
    return Line({Esc(Row(15 + k) + "║"),
                 Blanks(4),
                 Esc("[1;33m"),
                 Blanks(1),
                 Text(first_am),
                 Blanks(2),
                 Value(kHourFields + k),
                 Blanks(4),
                 Esc("[1;33m"),
                 Text(second),
                 Blanks(2),
                 Value(kHourFields + 6 + k),
                 Blanks(9),
                 Esc("[1;33m"),
                 Text(first_pm),
                 Blanks(2),
                 Value(kHourFields + 12 + k),
                 Blanks(4),
                 Esc("[1;33m"),
                 Text(second),
                 Blanks(2),
                 Value(kHourFields + 18 + k),
                 RowEnd()});
  }

 private:
  // Held by reference, so the fields must outlive this object.
  const DerivedFields& fields_;
};

}  // namespace

std::vector<std::string> AnsiBulletinLines(const BulletinInputs& in) {
  const AnsiPieces pieces(in.fields);
  const auto Value = [&pieces](int field) { return pieces.Value(field); };
  const std::string row_end = pieces.RowEnd();
  const DerivedFields& fields = in.fields;
  const std::int16_t nodes = in.node_count;
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
  // clang-format off
  add(Line({Esc("@CLS@")}));
  // No row is named here: clearing the screen leaves the cursor at the top left, and [1C with one
  // blank then starts the title at column 3.
  add(Line({Esc("[40m"), Esc("[2J"), Esc("[1C"), Esc("[0;1;33m"), Blanks(1), in.title_name, Text(":"), Esc("[1;36m Statistics"), Blanks(1), in.start_date, Blanks(1), Text("to"), Blanks(1), in.end_date}));
  // [34m changes only the hue. The bold that [1;36m switched on in the title row still holds, and
  // makes the frame bright blue.
  add(Line({Esc("[2H"), Esc("[34m╔"), Run(76, "═"), Text("╗")}));
  // Each framed row must total 78 columns or its right border falls out of line: here 63 for
  // borders, blanks and labels, and 3 x 5 for the values. The left border sets no colour and takes
  // the one the row before ended in, hence the blue in row_end.
  add(Line({Esc("[3H║"), Blanks(2), Esc("[0;36mTotal Calls :"), Blanks(1), Value(1), Blanks(4), Esc("[0;33m Calls"), Blanks(7), Esc("[0;32m1200 Baud:"), Blanks(1), Value(6), Blanks(2), Esc("[0;32m 19200 Baud:"), Blanks(1), Value(13), row_end}));
  add(Line({Esc("[4H║"), Blanks(2), Esc("[0;36mLocal Logons:"), Blanks(1), Value(2), Blanks(4), Esc("[0;33mPer Day"), Blanks(5), Esc("[0;32m 2400 Baud:"), Blanks(1), Value(7), Blanks(1), Esc("[0;32m  21600 Baud:"), Blanks(1), Value(59), row_end}));
  // per_day_text completes the heading begun in the two rows above, and must be five columns wide
  // like a value: 63 + 5 + 2 x 5 = 78.
  add(Line({Esc("[5H║"), Blanks(24), Esc("[1;37m"), Blanks(2), fields.per_day_text, Esc("[0;32m"), Blanks(7), Text("4800 Baud:"), Blanks(1), Value(8), Blanks(3), Esc("[0;32m24000 Baud:"), Blanks(1), Value(60), row_end}));
  add(Line({Esc("[6H║"), Blanks(2), Esc("[0;37mNode 1 Calls:"), Blanks(1), Value(3), Blanks(16), Esc("[0;32m 9600 Baud:"), Blanks(1), Value(9), Blanks(2), Esc("[0;32m 26400 Baud:"), Blanks(1), Value(61), row_end}));
  // Without a second node, blanks fill the place of its label and value, so that the heading stays
  // put: 25 and the one space in " Calls" equal 2 + 13 + 1 + 5 + 3 and the two in "  Calls".
  if (nodes <= 1) add(Line({Esc("[7H║"), Blanks(25), Esc("[0;33m Calls"), Blanks(6), Esc("[0;32m12000 Baud:"), Blanks(1), Value(10), Blanks(2), Esc("[0;32m 28800 Baud:"), Blanks(1), Value(62), row_end}));
  else            add(Line({Esc("[7H║"), Blanks(2), Esc("[0;37mNode 2 Calls:"), Blanks(1), Value(4), Blanks(3), Esc("[0;33m  Calls"), Blanks(6), Esc("[0;32m12000 Baud:"), Blanks(1), Value(10), Blanks(2), Esc("[0;32m 28800 Baud:"), Blanks(1), Value(62), row_end}));
  if (nodes <= 2) add(Line({Esc("[8H║"), Blanks(24), Esc("[0;33mPer  Hour"), Blanks(4), Esc("[0;32m14400 Baud:"), Blanks(1), Value(11), Blanks(2), Esc("[0;32m 38400 Baud:"), Blanks(1), Value(14), row_end}));
  else            add(Line({Esc("[8H║"), Blanks(2), Esc("[0;37mNode 3 Calls:"), Blanks(1), Value(5), Blanks(3), Esc("[0;33mPer  Hour"), Blanks(4), Esc("[0;32m14400 Baud:"), Blanks(1), Value(11), Blanks(2), Esc("[0;32m 38400 Baud:"), Blanks(1), Value(14), row_end}));
  // Nodes 1 to 3 use fields 3 to 5, but node 4 uses 23 and node 5 uses 63, so a field number
  // cannot be computed from the node's.
  if (nodes <= 3) add(Line({Esc("[9H║"), Blanks(24), Esc("[1;37m"), Blanks(2), fields.per_hour_text, Esc("[0;32m"), Blanks(7), Text("16800 Baud:"), Blanks(1), Value(12), Blanks(2), Esc("[0;32m 57600 Baud:"), Blanks(1), Value(15), row_end}));
  else            add(Line({Esc("[9H║"), Blanks(2), Esc("[0;37mNode 4 Calls:"), Blanks(1), Value(23), Blanks(3), Esc("[1;37m"), Blanks(2), fields.per_hour_text, Blanks(7), Esc("[0;32m16800 Baud:"), Blanks(1), Value(12), Blanks(2), Esc("[0;32m 57600 Baud:"), Blanks(1), Value(15), row_end}));
  // Both branches add five strings, rows 10 to 14, which keeps the total at 36.
  if (nodes <= 4) {
    add(Line({Esc("[10H║"), Blanks(74), row_end}));
    add(pieces.GraphicsModeRow(11));
    add(Line({Esc("[12H║"), Blanks(76), Text("║")}));
    add(Line({Esc("[13H║"), Blanks(1), Esc("[1;31m"), Blanks(3), Text("Calls Received During the A.M."), Blanks(9), Text("Calls Received During the P.M."), Esc("[1;34m"), Blanks(3), Text("║")}));
    // Each rule is 30 columns, the length of the heading above it.
    add(Line({Esc("[14H║"), Blanks(4), Run(30, "═"), Blanks(9), Run(30, "═"), Blanks(3), Text("║")}));
  } else {
    // Node counts above five also come here and get no further rows.
    add(Line({Esc("[10H║"), Blanks(2), Esc("[0;37mNode 5 Calls:"), Blanks(1), Value(63), Blanks(53), row_end}));
    add(Line({Esc("[11H║"), Blanks(76), Text("║")}));
    add(pieces.GraphicsModeRow(12));
    add(Line({Esc("[13H║"), Blanks(76), Text("║")}));
    // Node 5 has pushed the mode line down a row, so heading and rule share this one.
    add(Line({Esc("[14H║"), Blanks(4), Text("═══"), Blanks(1), Esc("[1;31mCalls During the A.M."), Esc("[1;34m ═══"), Blanks(10), Text("═══"), Esc("[1;31m Calls During the P.M."), Esc("[1;34m ═══"), Blanks(4), Text("║")}));
  }
  // Nothing checks the labels against k: for k = 0 they must name hours 0, 6 and 12.
  add(pieces.HourRow(0, "00-01:", "06-07:", "12-01:"));
  add(pieces.HourRow(1, "01-02:", "07-08:", "01-02:"));
  add(pieces.HourRow(2, "02-03:", "08-09:", "02-03:"));
  add(pieces.HourRow(3, "03-04:", "09-10:", "03-04:"));
  add(pieces.HourRow(4, "04-05:", "10-11:", "04-05:"));
  add(pieces.HourRow(5, "05-06:", "11-12:", "05-06:"));
  add(Line({Esc("[21H╚"), Run(76, "═"), Text("╝")}));
  add(Line({Esc("[22H")}));
  add(Line({Esc("[23H"), Esc("[1;34m╔"), Run(76, "═"), Text("╗")}));
  // The label "Bad Uploads:" runs on as "Attempted" in the next row, with its figure beside the
  // first half.
  add(Line({Esc("[24H║"), Blanks(3), Esc("[0;36mDropped Carriers"), Blanks(3), Text(":"), Blanks(1), Value(16), Blanks(1), Esc("[0;37m Bad Uploads:"), Blanks(1), Value(54), Blanks(2), Esc("[0;36mFiles Downloaded:"), Blanks(1), Value(24), row_end}));
  add(Line({Esc("[25H║"), Blanks(3), Esc("[0;36mIncorrect Password :"), Blanks(1), Value(17), Blanks(1), Esc("[0;37m  Attempted"), Blanks(10), Esc("[0;36mFiles Uploaded  :"), Blanks(1), Value(25), row_end}));
  add(Line({Esc("[26H║"), Blanks(76), Text("║")}));
  add(Line({Esc("[27H║"), Blanks(3), Esc("[0;32mExceeded Time Limit:"), Blanks(1), Value(18), Blanks(1), Esc("[0;36m SysOp Paged:"), Blanks(1), Value(21), Blanks(2), Esc("[0;32mMessages Entered:"), Blanks(1), Value(26), row_end}));
  add(Line({Esc("[28H║"), Blanks(3), Esc("[0;32mKeyboard Time Out  :"), Blanks(1), Value(19), Blanks(22), Esc("[0;32mBulletins Read  :"), Blanks(1), Value(27), row_end}));
  add(Line({Esc("[29H║"), Blanks(76), Text("║")}));
  add(Line({Esc("[30H║"), Blanks(3), Esc("[0;37mCalls by Locked Out:"), Blanks(1), Value(20), Blanks(1), Esc("[0;32m # New Users:"), Blanks(1), Value(22), Blanks(2), Esc("[0;37mDoors Executed  :"), Blanks(1), Value(28), row_end}));
  add(Line({Esc("[31H║"), Blanks(3), Esc("[0;37mand Deleted Users"), Blanks(31), Esc("[0;37mDoor Bulls Read :"), Blanks(1), Value(29), row_end}));
  add(Line({Esc("[32H╚"), Run(76, "═"), Text("╝")}));
  // Below the frame there is no right border to meet, so the name needs no fixed width.
  add(Line({Esc("[33H"), Esc("[1;36m"), Text(kProductText), Esc("[1;37m"), Text(kSysopLabel), Esc("[1;33m"), in.sysop_name}));
  add(Line({Esc("[34H")}));
  // The reset comes before the pause code, so that what follows does not inherit the bright yellow
  // of the name.
  add(Line({Esc("[35H"), Esc("[0m@PAUSE@")}));
  // clang-format on
  return lines;
}

}  // namespace quorlen
