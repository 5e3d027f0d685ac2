#ifndef QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_
#define QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_

#include <string>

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
  in.sysop_name = "The SysOp";
  return in;
}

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

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_BULLETIN_INPUTS_H_
