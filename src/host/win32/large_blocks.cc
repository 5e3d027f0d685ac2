#include "host/large_blocks.h"

namespace quorlen {

// Large pages on Windows need a privilege that a board's account does not hold.
void FillingLargeBlock(void*, std::size_t) {}

}  // namespace quorlen
