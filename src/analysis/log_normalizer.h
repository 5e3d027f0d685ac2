#ifndef QUORLEN_ANALYSIS_LOG_NORMALIZER_H_
#define QUORLEN_ANALYSIS_LOG_NORMALIZER_H_

#include <cstddef>

namespace quorlen {

// Rewrites raw caller-log bytes, block by block and in place, into a form in which every CR ends
// a line and nothing else does, so that a scanner can find lines and phrases without the line
// rules:
// - byte 26 ends the data: it and everything after it are dropped;
// - NUL bytes are dropped;
// - a line feed that ends a line (any line feed but the one right after a CR) becomes a CR;
// - a CR stays, and so does the line feed that it consumes.
class LogNormalizer {
 public:
  // Rewrites data[0, size) and returns how many bytes remain.
  std::size_t Normalize(char* data, std::size_t size);

  // Whether a line has begun that no line end has ended yet.
  bool line_open() const { return line_open_; }
  bool ended() const { return ended_; }

 private:
  bool NormalizeBlock(char* block);
  std::size_t NormalizeSlowly(const char* in, std::size_t size, char* out);

  bool after_cr_ = false;  // the last raw byte was a CR, so a line feed now is part of its end
  bool line_open_ = false;
  bool ended_ = false;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_LOG_NORMALIZER_H_
