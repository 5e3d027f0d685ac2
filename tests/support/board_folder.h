#ifndef QUORLEN_TESTS_SUPPORT_BOARD_FOLDER_H_
#define QUORLEN_TESTS_SUPPORT_BOARD_FOLDER_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/night_log.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen::testing {

// A folder set up as a board's, for runs of the built program in it: quorlen.cfg naming two
// bulletins of four nodes, old bulletins to be kept or replaced, and a caller log.
class BoardFolder : public ::testing::Test {
 protected:
  void Configure(const std::string& mono = "BULL.TXT", const std::string& ansi = "BULL.ANS",
                 const std::string& nodes = "4") {
    WriteFile(dir_ / "quorlen.cfg", "Example\r\n" + mono + "\r\n" + ansi + "\r\n" + nodes + "\r\n");
  }
  void OldBulletins() {
    WriteFile(dir_ / "BULL.TXT", "old mono");
    WriteFile(dir_ / "BULL.ANS", "old ansi");
  }
  void ExpectOldBulletins() {
    EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
    EXPECT_EQ(ReadFile(dir_ / "BULL.ANS"), "old ansi");
  }
  static bool IsNewMono(const std::string& bytes) {
    return bytes.starts_with("  Example: Statistics");
  }
  BinaryRun Run(const std::vector<std::string>& arguments, const RunSetting& setting = {}) {
    return RunQuorlen(dir_.path(), arguments, setting);
  }

  TempDir dir_;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_BOARD_FOLDER_H_
