#ifndef QUORLEN_BASE_TEXT_CELL_H_
#define QUORLEN_BASE_TEXT_CELL_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace quorlen {

// An IBM PC text attribute, packed as the PC's video memory holds it: the background colour times
// 16, plus the foreground colour, plus 128 for blinking text.
class TextAttribute {
 public:
  constexpr TextAttribute() = default;
  constexpr explicit TextAttribute(std::uint8_t packed) : packed_(packed) {}
  static constexpr TextAttribute Of(int foreground, int background, bool blinks) {
    return TextAttribute(
        static_cast<std::uint8_t>((background & 7) << 4 | (foreground & 15) | (blinks ? 128 : 0)));
  }

  constexpr int foreground() const { return packed_ & 15; }        // 0 to 15
  constexpr int background() const { return (packed_ >> 4) & 7; }  // 0 to 7
  constexpr bool blinks() const { return (packed_ & 128) != 0; }
  // How text in it looks, whatever lies behind it: its foreground and its blinking.
  constexpr TextAttribute WithoutBackground() const {
    return TextAttribute(static_cast<std::uint8_t>(packed_ & 0x8F));
  }
  constexpr std::uint8_t packed() const { return packed_; }
  bool operator==(const TextAttribute&) const = default;

 private:
  std::uint8_t packed_ = 7;  // light grey on black, as a PC starts
};

// A cell of a text screen: a code-page-437 byte in its attribute.
struct TextCell {
  std::uint8_t byte = ' ';
  TextAttribute attribute;
  bool operator==(const TextCell&) const = default;
};

// The IBM PC's sixteen text colours, as a web page draws them, by their numbers in an attribute.
inline constexpr std::array<std::string_view, 16> kIbmPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
// The colours by their numbers.
enum IbmColour : int {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kBrightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kBrightWhite,
};

}  // namespace quorlen

#endif  // QUORLEN_BASE_TEXT_CELL_H_
