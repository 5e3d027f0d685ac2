#ifndef QUORLEN_ANALYSIS_LOG_NORMALIZER_H_
#define QUORLEN_ANALYSIS_LOG_NORMALIZER_H_

#include <cstddef>

namespace quorlen {

// Rewrites raw caller-log bytes, block by block and in place, into a form in which every CR ends
// a line, so that a scanner can find lines and phrases without the DOS line rules:
// - byte 26 ends the data: it and everything after it are dropped;
// - NUL bytes are dropped;
// - a line feed that is part of a line becomes kLineFeedInLine, and a CR that is part of a line
//   (one directly after such line feeds) becomes kCarriageReturnInLine;
// - a CR that ends a line stays, and so does the line feed that it consumes.
// Neither stand-in can occur otherwise, since NUL and 26 never survive.
class LogNormalizer {
 public:
  static constexpr char kCarriageReturnInLine = 0;
  static constexpr char kLineFeedInLine = 26;

  // Rewrites data[0, size) and returns how many bytes remain.
  std::size_t Normalize(char* data, std::size_t size);

  // Whether a line has begun that no CR has ended yet.
  bool line_open() const { return line_open_; }
  bool ended() const { return ended_; }
  bool saw_line_feed_in_line() const { return saw_line_feed_in_line_; }

 private:
  std::size_t NormalizeSlowly(const char* in, std::size_t size, char* out);
  bool IsPlain(const char* block, std::size_t size) const;
  bool MarkLineFeedsInLine(char* block);

  bool after_line_feed_ = false;  // the last byte kept in the line was a line feed
  bool after_ending_cr_ = false;  // the last byte read was a CR that ended a line
  bool line_open_ = false;
  bool ended_ = false;
  bool saw_line_feed_in_line_ = false;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_LOG_NORMALIZER_H_
