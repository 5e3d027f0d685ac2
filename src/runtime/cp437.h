#ifndef QUORLEN_RUNTIME_CP437_H_
#define QUORLEN_RUNTIME_CP437_H_

#include <string_view>

namespace quorlen {

// The UTF-8 form of the character that a code-page-437 byte shows on an IBM PC screen.
std::string_view Cp437Glyph(unsigned char byte);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_CP437_H_
