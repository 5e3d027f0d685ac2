#ifndef QUORLEN_BULLETINS_LAYOUT_H_
#define QUORLEN_BULLETINS_LAYOUT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// The pieces that bulletin lines are made of, joined with nothing between them.
namespace piece {

// Literal text; the box characters ╔ ═ ╗ ║ ╚ ╝ stand for their code-page-437 bytes.
std::string Text(std::string_view text);
std::string Blanks(int count);
// `count` times one character, a box character included.
std::string Run(int count, std::string_view character);
// The escape byte followed by the literal text.
std::string Esc(std::string_view text);

}  // namespace piece

std::string Line(std::initializer_list<std::string> pieces);

// The product line's wording, the same in both bulletins.
inline constexpr std::string_view kProductText = "  Statistics by Quorlen (V " QUORLEN_VERSION ")";
inline constexpr std::string_view kSysopLabel = "   SysOp: ";

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_LAYOUT_H_
