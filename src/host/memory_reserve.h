#ifndef QUORLEN_HOST_MEMORY_RESERVE_H_
#define QUORLEN_HOST_MEMORY_RESERVE_H_

#include <string_view>

namespace quorlen {

// Keeps memory back for the way out: when memory first runs out, the reserve is given up before
// std::bad_alloc is thrown, so that the exception itself, the cleaning up and the diagnostic line
// still find the memory they need. Where there is no reserve left, the run ends at once with the
// diagnostic line of error 7, told once however many threads run out together.
void KeepMemoryForTheWayOut();

// Takes the reserve again once it was given up and the memory that ran out is free again (the
// threads that held it have ended). Without memory for it, nothing changes.
void RenewMemoryReserve();

// Whether the reserve is kept, for the tests.
bool MemoryReserveKept();

// While one lives, memory running out on its thread throws std::bad_alloc at once and leaves the
// reserve alone: that thread's work can be given back and done again by the run itself (a part of
// a log scanned in parts), so the reserve is still there for the run's own way out.
class GiveWayWhenMemoryRunsOut {
 public:
  GiveWayWhenMemoryRunsOut();
  ~GiveWayWhenMemoryRunsOut();
  GiveWayWhenMemoryRunsOut(const GiveWayWhenMemoryRunsOut&) = delete;
  GiveWayWhenMemoryRunsOut& operator=(const GiveWayWhenMemoryRunsOut&) = delete;
};

// The diagnostic line of error 7, made while there was memory to make it.
std::string_view OutOfMemoryLine();

}  // namespace quorlen

#endif  // QUORLEN_HOST_MEMORY_RESERVE_H_
