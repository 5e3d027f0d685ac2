#ifndef QUORLEN_HOST_MEMORY_RESERVE_H_
#define QUORLEN_HOST_MEMORY_RESERVE_H_

#include <string_view>

namespace quorlen {

// Keeps memory back for the way out: when memory first runs out, the reserve is given up before
// std::bad_alloc is thrown, so that the exception itself, the cleaning up and the diagnostic line
// still find the memory they need. Where there is no reserve left, the run ends at once with the
// diagnostic line of error 7.
void KeepMemoryForTheWayOut();

// The diagnostic line of error 7, made while there was memory to make it.
std::string_view OutOfMemoryLine();

}  // namespace quorlen

#endif  // QUORLEN_HOST_MEMORY_RESERVE_H_
