#include "host/large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quorlen {

namespace {

// Less than a large page is not worth the call.
constexpr std::size_t kWorthAdvising = std::size_t{2} << 20;

}  // namespace

void FillingLargeBlock(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes < kWorthAdvising) return;
  // The whole pages the block is on, the allocator's own bytes before it too: a block of this
  // size is a mapping of its own, which the kernel places at a large page's boundary, and the
  // first large page goes only where all of it is advised.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  char* const from = static_cast<char*>(start) - at % page;
  const std::size_t length = (at % page + bytes + page - 1) / page * page;
  // Refused where the kernel has no such pages, or the sysop turned them off: the memory is
  // the same, in small pages.
  madvise(from, length, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace quorlen
