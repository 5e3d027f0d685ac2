/*
 * Runs short step functions under RunEnd's error trap and checks how each kind of ending shows
 * itself: the returned status and interrupt, the text on the screen, the diagnostic given to the
 * host, and the wait for a key. Ending bundles the fake host, the file channels and the captured
 * screen text, which outlive the run so that a test can inspect them afterwards.
 */
#include "runtime/run_end.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/failing_files.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

struct Ending {
  // `primitives` must outlive this object, since the channels go on calling it during the run.
  explicit Ending(FilePrimitives& primitives = testing::DiskFiles())
      : host(primitives), files(primitives) {}
  testing::FakeHost host;
  std::string screen_text;
  FileChannels files;

  RunOutcome Run(const std::function<void()>& steps, bool console = true) {
    Console screen(ConsoleSetting{},
                   [this](const char* data, std::size_t size) { screen_text.append(data, size); });
    host.keyboard_is_console = console;
    RunEnd end(screen, files, host);
    return end.RunUnderErrorTrap(steps);
  }
  // The host notes a wait for a key as 'k' in `order`, among the letters of other steps.
  int keys_awaited() const {
    return static_cast<int>(std::count(host.order.begin(), host.order.end(), 'k'));
  }
};

TEST(RunEnd, TrappedErrorEndsWithItsNumberAndOneLine) {
  Ending ending;
  const RunOutcome outcome = ending.Run([] { RaiseError(kFileNotFound, "quorlen.cfg"); });
  EXPECT_EQ(outcome.status, 53);
  EXPECT_EQ(outcome.interrupt, InterruptKind::kNone);
  EXPECT_EQ(ending.host.err, "quorlen: File not found (error 53): quorlen.cfg\n");
  EXPECT_EQ(ending.screen_text, "");
  EXPECT_EQ(ending.keys_awaited(), 0);
}

TEST(RunEnd, BreakShowsItsTextAndPromptsAtTheConsole) {
  Ending ending;
  const RunOutcome outcome = ending.Run([] { throw Interrupt{InterruptKind::kBreak}; });
  EXPECT_EQ(outcome.interrupt, InterruptKind::kBreak);
  EXPECT_EQ(ending.screen_text, "*Break*\r\nHit any key to return to system\r\n");
  EXPECT_EQ(ending.keys_awaited(), 1);
  EXPECT_EQ(ending.host.err, "");
  // A fresh Ending keeps the first run's screen text and key waits out of these checks.
  Ending redirected;
  redirected.Run([] { throw Interrupt{InterruptKind::kBreak}; }, false);
  EXPECT_EQ(redirected.screen_text, "*Break*");
  EXPECT_EQ(redirected.keys_awaited(), 0);
}

TEST(RunEnd, ErrorWhileEndingIsReportedAndTheDiagnosticPrecedesThePrompt) {
  testing::TempDir dir;
  // Calls 1 to 6 open the file; the 7th, its write as the run ends, fails.
  testing::FailingFiles primitives(7);
  Ending ending(primitives);
  const RunOutcome outcome = ending.Run([&] {
    ending.files.OpenForWriting(dir / "BULL.TXT", 1);
    // The line stays in memory until the run ends. Were it written at once, the failing seventh
    // call would strike here and the error below would not be raised.
    ending.files.WriteLine(1, "waiting");
    RaiseError(kFileNotFound, "caller.log");
  });
  EXPECT_EQ(primitives.failed(), "Write");
  // The later error gives the status and the screen message; the first survives only in the host's
  // diagnostic.
  EXPECT_EQ(outcome.status, testing::kInjected);
  EXPECT_EQ(ending.screen_text,
            "\r\nDevice I/O error in line No line number in module QUORLE21 at address "
            "0000:0000\r\n\r\nHit any key to return to system\r\n");
  EXPECT_EQ(ending.host.err, "quorlen: File not found (error 53): caller.log\n");
  EXPECT_EQ(ending.host.order, "dk");
  EXPECT_EQ(testing::ListDirectory(dir.path()), "");
}

TEST(RunEnd, TerminationIsQuiet) {
  Ending ending;
  const RunOutcome outcome = ending.Run([] { throw Interrupt{InterruptKind::kTerminate}; });
  EXPECT_EQ(outcome.interrupt, InterruptKind::kTerminate);
  EXPECT_EQ(ending.screen_text, "");
  EXPECT_EQ(ending.keys_awaited(), 0);
}

TEST(RunEnd, MemoryRunningOutIsErrorSeven) {
  Ending ending;
  // This is a standard exception and not a RunError, yet it must come back as a status too.
  EXPECT_EQ(ending.Run([] { throw std::bad_alloc(); }).status, kOutOfMemory);
}

TEST(RunEnd, SuccessIsZero) {
  Ending ending;
  EXPECT_EQ(ending.Run([] {}).status, 0);
  EXPECT_EQ(ending.host.err, "");
}

}  // namespace
}  // namespace quorlen
