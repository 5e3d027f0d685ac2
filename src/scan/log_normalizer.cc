/*
 * Compacts a stretch in place with a write position that never passes the read position; once byte
 * 26 is met, every later call returns 0.
 */
#include "scan/log_normalizer.h"

namespace quorlen {

std::size_t LogNormalizer::Normalize(char* data, std::size_t size, bool after_cr) {
  if (ended_) return 0;
  char* out = data;
  for (std::size_t i = 0; i < size; ++i) {
    char c = data[i];
    if (c == 26) {
      ended_ = true;
      break;
    }
    const bool consumes_line_feed = after_cr;
    after_cr = c == '\r';
    if (c == 0) {
      // Until something is written, the byte before is data[-1], which must be readable.
      const char before = out == data ? data[-1] : out[-1];
      if (before == '\r' || before == '\n') nul_began_line_ = true;
      continue;
    }
    if (c == '\n' && !consumes_line_feed) c = '\r';
    nul_began_line_ = false;
    *out++ = c;
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace quorlen
