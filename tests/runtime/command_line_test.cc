/*
 * Checks how command-line arguments are joined with blanks and turned into upper-case text.
 */
#include "runtime/command_line.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(CommandLineText, SkipsBlanksCutsAndUpperCases) {
  EXPECT_EQ(CommandLineText("  c:\\bbs\\caller.log"), "C:\\BBS\\CALLER.LOG");
  EXPECT_EQ(CommandLineText("log.txt  "), "LOG.TXT  ");
  // A tab is not skipped as a blank is, and a carriage return ends the text.
  EXPECT_EQ(CommandLineText("\tx"), "\tX");
  EXPECT_EQ(CommandLineText("ab\rcd"), "AB");
  EXPECT_EQ(CommandLineText(""), "");
  // Bytes above ASCII keep their value.
  EXPECT_EQ(CommandLineText("\xe4x"), "\xe4X");
  EXPECT_EQ(CommandTail({"a", "b c"}), "a b c");
}

}  // namespace
}  // namespace quorlen
