#ifndef QUORLEN_SCAN_LOG_NORMALIZER_H_
#define QUORLEN_SCAN_LOG_NORMALIZER_H_

#include <cstddef>

namespace quorlen {

// The careful path of the line rules, for the rare stretch of a log that holds a NUL or a byte
// 26. It rewrites bytes in place into the form that the fast scan reads everywhere else: a CR ends
// a line, and a line feed ends one too unless it directly follows a CR, whose line end it is part
// of. Byte 26 ends the data: it and everything after it are dropped. NUL bytes are dropped, and
// a line feed that a NUL parted from its CR becomes a CR, since it ends a line of its own.
class LogNormalizer {
 public:
  // Rewrites data[0, size) and returns how many bytes remain. data[-1] is the byte before, and
  // `after_cr` whether the raw byte before was a CR.
  std::size_t Normalize(char* data, std::size_t size, bool after_cr);

  bool ended() const { return ended_; }
  // Whether NUL bytes were dropped after the last line end, with nothing else since: they begin a
  // line, empty as it is.
  bool nul_began_line() const { return nul_began_line_; }
  // Bytes that the fast path keeps as they are supersede what the last NULs began.
  void NoteBytesKept() { nul_began_line_ = false; }

 private:
  bool ended_ = false;
  bool nul_began_line_ = false;
};

}  // namespace quorlen

#endif  // QUORLEN_SCAN_LOG_NORMALIZER_H_
