#include "host/memory_reserve.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace quorlen {

namespace {

constexpr std::size_t kReserve = 64 * 1024;
void* reserve = nullptr;

void GiveUpTheReserve() {
  if (reserve == nullptr) {
    // Not even the reserve could be had: there is no memory to throw with, let alone to clean up.
    std::fputs("quorlen: Out of memory (error 7)\n", stderr);
    std::fflush(stderr);
    std::_Exit(7);
  }
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void KeepMemoryForTheWayOut() {
  reserve = std::malloc(kReserve);
  std::set_new_handler(GiveUpTheReserve);
}

}  // namespace quorlen
