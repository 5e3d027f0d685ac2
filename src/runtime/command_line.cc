/*
 * Builds the command tail from the arguments and cuts the path text out of it; the upper-cased
 * form is made from the typed one.
 */
#include "runtime/command_line.h"

#include <algorithm>
#include <string_view>

#include "base/ascii.h"

namespace quorlen {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  return tail;
}

std::string TypedCommandLineText(const std::string& tail) {
  // A search that finds nothing gives npos, which becomes the tail's size here, so a tail of
  // blanks yields empty text.
  const std::size_t start = std::min(tail.find_first_not_of(' '), tail.size());
  // The explicit length 2 keeps the NUL in the set.
  const std::size_t end =
      std::min(tail.find_first_of(std::string_view("\r\0", 2), start), tail.size());
  return tail.substr(start, end - start);
}

std::string CommandLineText(const std::string& tail) {
  std::string text = TypedCommandLineText(tail);
  std::transform(text.begin(), text.end(), text.begin(), UpperCase);
  return text;
}

}  // namespace quorlen
