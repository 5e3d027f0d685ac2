#include "bulletins/layout.h"

#include <algorithm>

namespace quorlen::piece {

namespace {

struct BoxCharacter {
  std::string_view utf8;
  char cp437;
};

constexpr BoxCharacter kBoxCharacters[] = {
    {"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'}, {"║", '\xBA'}, {"╚", '\xC8'}, {"╝", '\xBC'},
};

}  // namespace

// The layout's texts are ASCII but for their box characters, each three bytes from 0xE2 on: the
// ASCII between them is copied as it stands.
std::string Text(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lead = std::min(text.find('\xE2', at), text.size());
    bytes.append(text, at, lead - at);
    if (lead == text.size()) break;
    at = lead + 1;
    char cp437 = '\xE2';
    for (const BoxCharacter& character : kBoxCharacters) {
      if (text.substr(lead).starts_with(character.utf8)) {
        cp437 = character.cp437;
        at = lead + character.utf8.size();
        break;
      }
    }
    bytes += cp437;
  }
  return bytes;
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string Run(int count, std::string_view character) {
  return std::string(static_cast<std::size_t>(count), Text(character).front());
}

std::string Esc(std::string_view text) { return "\x1b" + Text(text); }

}  // namespace quorlen::piece

namespace quorlen {

std::string Line(std::initializer_list<std::string> pieces) {
  std::string line;
  for (const std::string& p : pieces) line += p;
  return line;
}

}  // namespace quorlen
