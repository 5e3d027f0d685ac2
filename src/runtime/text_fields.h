#ifndef QUORLEN_RUNTIME_TEXT_FIELDS_H_
#define QUORLEN_RUNTIME_TEXT_FIELDS_H_

#include <string>
#include <string_view>

namespace quorlen {

// The text without the blanks at its start; no other byte is removed.
std::string TrimLeadingBlanks(std::string_view text);

// A fixed-width field: the text cut or filled with blanks on the right to exactly `width` bytes.
std::string FitField(std::string_view text, std::size_t width);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_TEXT_FIELDS_H_
