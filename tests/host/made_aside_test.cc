// A value made aside is the value made in turn, on whichever thread made it, and a failure in its
// making comes out of Take() on the caller's thread.
#include "host/made_aside.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace quorlen {
namespace {

TEST(MadeAsideTest, GivesTheValueOnAThreadOrInTurn) {
  for (const bool worth_a_thread : {true, false}) {
    std::thread::id maker;
    MadeAside<std::string> made(worth_a_thread, [&] {
      maker = std::this_thread::get_id();
      return std::string(100000, 'q');
    });
    EXPECT_EQ(made.Take(), std::string(100000, 'q'));
    EXPECT_EQ(maker == std::this_thread::get_id(), !worth_a_thread);
  }
}

TEST(MadeAsideTest, RaisesWhatTheMakingRaisedOnTake) {
  for (const bool worth_a_thread : {true, false}) {
    MadeAside<int> made(worth_a_thread, []() -> int { throw std::runtime_error("no room"); });
    EXPECT_THROW(made.Take(), std::runtime_error);
  }
}

TEST(MadeAsideTest, JoinsAThreadNeverTaken) {
  bool made = false;
  {
    MadeAside<int> aside(true, [&] {
      made = true;
      return 1;
    });
  }
  EXPECT_TRUE(made);
}

}  // namespace
}  // namespace quorlen
