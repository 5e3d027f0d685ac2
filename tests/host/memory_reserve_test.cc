// Memory running out on several threads at once: the reserve is given up once, by the run's own
// thread, and the diagnostic line is told once.
#include "host/memory_reserve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

namespace quorlen {
namespace {

// What the new handler does on this thread: true where it threw std::bad_alloc.
bool RunsOut() {
  try {
    std::get_new_handler()();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

// Two scan threads out of memory at once, then the run's own thread twice; the exit status says
// which step went otherwise.
void RunOutOnEveryThread() {
  KeepMemoryForTheWayOut();
  bool first = false;
  bool second = false;
  std::thread a([&] {
    const GiveWayWhenMemoryRunsOut give_way;
    first = RunsOut();
  });
  std::thread b([&] {
    const GiveWayWhenMemoryRunsOut give_way;
    second = RunsOut();
  });
  a.join();
  b.join();
  // Each scan thread threw, and the reserve stays.
  if (!first || !second || !MemoryReserveKept()) std::exit(1);
  // The run's own thread: the reserve goes, and is taken again once memory is free.
  if (!RunsOut() || MemoryReserveKept()) std::exit(2);
  RenewMemoryReserve();
  if (!MemoryReserveKept() || !RunsOut()) std::exit(3);
  // None left: the run ends with the one line.
  std::get_new_handler()();
  std::exit(4);
}

TEST(MemoryReserveDeathTest, ThreadsThatGiveWayLeaveTheReserveAndTheLastIsToldOnce) {
  // Forked, not started again: under an emulator the test program cannot start itself. Its
  // threads are made in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(RunOutOnEveryThread(), ::testing::ExitedWithCode(7),
              "^quorlen: Out of memory \\(error 7\\)\n$");
}

}  // namespace
}  // namespace quorlen
