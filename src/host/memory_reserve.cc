#include "host/memory_reserve.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/run_error.h"

namespace quorlen {

namespace {

constexpr std::size_t kReserve = 64 * 1024;
void* reserve = nullptr;
char out_of_memory_text[64];
std::string_view out_of_memory_line;

void GiveUpTheReserve() {
  if (reserve == nullptr) {
    // Not even the reserve could be had: there is no memory to throw with, let alone to clean up.
    std::fwrite(out_of_memory_line.data(), 1, out_of_memory_line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(7);
  }
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void KeepMemoryForTheWayOut() {
  out_of_memory_line =
      PlainDiagnosticLine(kOutOfMemory, out_of_memory_text, sizeof out_of_memory_text);
  reserve = std::malloc(kReserve);
  std::set_new_handler(GiveUpTheReserve);
}

std::string_view OutOfMemoryLine() { return out_of_memory_line; }

}  // namespace quorlen
