#ifndef QUORLEN_HOST_LARGE_BLOCKS_H_
#define QUORLEN_HOST_LARGE_BLOCKS_H_

#include <cstddef>

namespace quorlen {

// Memory of `bytes` at `start` that the run is about to fill whole and keep (a long history's
// rows): where the system can, it comes in large pages, each taken with one fault where small
// pages take hundreds, each zeroed by the system first. Nothing changes but the time.
void FillingLargeBlock(void* start, std::size_t bytes);

}  // namespace quorlen

#endif  // QUORLEN_HOST_LARGE_BLOCKS_H_
