// The diagnostic line: one shape for every error, and safe on the sysop's terminal whatever bytes
// a path holds.
#include "base/run_error.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(RunError, DiagnosticLineNamesTheFileItsRoleTheReasonAndTheHint) {
  RunError error(kPathNotFound, "bull/STATS.TXT", "No such file or directory");
  Label(error, {"bull/STATS.TXT", "MONO bulletin, quorlen.cfg line 2", "create the directory"});
  EXPECT_EQ(DiagnosticLine(error),
            "quorlen: Path not found (error 76): bull/STATS.TXT (MONO bulletin, quorlen.cfg line "
            "2): No such file or directory; create the directory\n");
}

TEST(RunError, ControlBytesAreShownEscaped) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain/PATH.TXT", "plain/PATH.TXT"},
      {"a\x1b]0;T\x07"
       "b",
       "a\\x1b]0;T\\x07b"},
      {"tab\there\r\n\x7f", "tab\\x09here\\x0d\\x0a\\x7f"},
      // A C1 control, raw or spelled in UTF-8 (CSI is 0x9B, U+009B).
      {"\x9b"
       "6n",
       "\\x9b6n"},
      {"\xc2\x9b"
       "6n",
       "\\xc2\\x9b6n"},
      // Letters stay: UTF-8 ones, and the code-page-437 ones above the C1 range.
      {"M\xc3\xbcller/\xe2\x94\x80\xf0\x9f\x98\x80", "M\xc3\xbcller/\xe2\x94\x80\xf0\x9f\x98\x80"},
      {"\xb0\xc9\xcd\xff", "\xb0\xc9\xcd\xff"},
      // A UTF-8 sequence cut short is bytes, each judged alone.
      {"\xe2\x94", "\xe2\\x94"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShownOnTerminal(c.text), c.shown);
    EXPECT_EQ(DiagnosticLine(RunError(kBadFileName, c.text)),
              "quorlen: Bad file name (error 64): " + c.shown + "\n");
  }
}

}  // namespace
}  // namespace quorlen
