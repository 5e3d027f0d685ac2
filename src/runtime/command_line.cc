#include "runtime/command_line.h"

namespace quorlen {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

std::string CommandLineText(const std::string& tail) {
  std::string text;
  std::size_t pos = tail.find_first_not_of(' ');
  for (; pos < tail.size() && tail[pos] != '\r' && tail[pos] != '\0'; ++pos) {
    const char c = tail[pos];
    text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return text;
}

}  // namespace quorlen
