/*
 * Strips leading blanks or fits text to a fixed width, returning new strings that do not depend on
 * the argument's storage.
 */
#include "runtime/text_fields.h"

namespace quorlen {

std::string TrimLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string FitField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace quorlen
