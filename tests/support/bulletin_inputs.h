#ifndef QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_
#define QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_

#include <string>
#include <vector>

#include "bulletins/bulletin_inputs.h"
#include "bulletins/layout.h"

namespace quorlen::testing {

// Inputs whose every field shows its own number ("1    ", "2    ", ... "63   "), so that a field
// in the wrong place shows.
inline BulletinInputs SampleInputs(std::int16_t node_count) {
  BulletinInputs in;
  in.title_name = "Test BBS";
  in.node_count = node_count;
  in.start_date = "08-01-94";
  in.end_date = "08-26-94";
  for (int field = 1; field <= 63; ++field) {
    std::string text = std::to_string(field);
    text.resize(5, ' ');
    if (field != 55) in.fields.display_field[field] = text;
  }
  in.fields.per_day_text = "33.33";
  in.fields.per_hour_text = "1.38";
  in.fields.has_days = true;
  in.sysop_name = "The SysOp";
  return in;
}

// Node counts and the layout each gives: 1 or less lays out one node, 5 or more five.
struct NodeCountCase {
  std::int16_t node_count;
  int layout;
};
inline constexpr NodeCountCase kNodeCountCases[] = {
    {-32768, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {32767, 5}};

// The code-page-437 bytes of a text written with the six box characters in UTF-8.
inline std::string Cp437(const std::string& utf8) {
  static const std::pair<const char*, char> kBox[] = {{"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'},
                                                      {"║", '\xBA'}, {"╚", '\xC8'}, {"╝", '\xBC'}};
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    bool box = false;
    for (const auto& [glyph, byte] : kBox) {
      if (utf8.compare(i, 3, glyph) == 0) {
        bytes += byte;
        i += 3;
        box = true;
        break;
      }
    }
    if (!box) bytes += utf8[i++];
  }
  return bytes;
}

// The lines of a file that ends every line with CR LF; a last line without one is kept as is,
// marked, so that it shows in a comparison.
inline std::vector<std::string> SplitCrLf(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  if (start < file.size()) lines.push_back("(no line end) " + file.substr(start));
  return lines;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_
