#include "bulletins/layout.h"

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

std::string Text(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    bool box = false;
    for (const BoxCharacter& character : kBoxCharacters) {
      if (text.starts_with(character.utf8)) {
        bytes += character.cp437;
        text.remove_prefix(character.utf8.size());
        box = true;
        break;
      }
    }
    if (!box) {
      bytes += text.front();
      text.remove_prefix(1);
    }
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
