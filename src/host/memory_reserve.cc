#include "host/memory_reserve.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "base/run_error.h"

namespace quorlen {

namespace {

constexpr std::size_t kReserve = 64 * 1024;
std::atomic<void*> reserve = nullptr;
std::atomic_flag told = ATOMIC_FLAG_INIT;
thread_local bool gives_way = false;
char out_of_memory_text[64];
std::string_view out_of_memory_line;

// Several threads may run out at once: the reserve goes to one of them, and the line is told once.
void GiveUpTheReserve() {
  if (gives_way) throw std::bad_alloc();
  if (void* kept = reserve.exchange(nullptr)) {
    std::free(kept);
    throw std::bad_alloc();
  }
  // Not even the reserve could be had: there is no memory to throw with, let alone to clean up.
  if (!told.test_and_set()) {
    std::fwrite(out_of_memory_line.data(), 1, out_of_memory_line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(kOutOfMemory);
  }
  // Another thread is telling it, and ends the process.
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

void KeepMemoryForTheWayOut() {
  out_of_memory_line =
      PlainDiagnosticLine(kOutOfMemory, out_of_memory_text, sizeof out_of_memory_text);
  RenewMemoryReserve();
  std::set_new_handler(GiveUpTheReserve);
}

void RenewMemoryReserve() {
  if (reserve.load() != nullptr) return;
  if (void* kept = std::malloc(kReserve)) {
    if (void* other = reserve.exchange(kept)) std::free(other);
  }
}

bool MemoryReserveKept() { return reserve.load() != nullptr; }

GiveWayWhenMemoryRunsOut::GiveWayWhenMemoryRunsOut() { gives_way = true; }
GiveWayWhenMemoryRunsOut::~GiveWayWhenMemoryRunsOut() { gives_way = false; }

std::string_view OutOfMemoryLine() { return out_of_memory_line; }

}  // namespace quorlen
