#include "runtime/run_end.h"

#include <new>
#include <optional>
#include <stdexcept>

namespace quorlen {

namespace {

constexpr const char* kModuleName = "QUORLE21";

}  // namespace

RunEnd::RunEnd(Console& console, FileChannels& files, Host& host, bool may_prompt)
    : console_(console), files_(files), host_(host), may_prompt_(may_prompt) {}

namespace {

// Memory for texts running out is a run-time error like any other.
void RunSteps(const std::function<void()>& steps) {
  try {
    steps();
  } catch (const std::length_error&) {
    RaiseError(kOutOfStringSpace, "a text grew too long");
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, "memory ran out");
  }
}

}  // namespace

RunOutcome RunEnd::RunUnderErrorTrap(const std::function<void()>& steps) {
  RunOutcome outcome;
  std::optional<RunError> failure;
  try {
    RunSteps(steps);
  } catch (const RunError& error) {
    failure = error;
  } catch (const Interrupt& interrupt) {
    outcome.interrupt = interrupt.kind;
    if (interrupt.kind == InterruptKind::kBreak) {
      console_.WriteText("*Break*");
      prompt_due_ = true;
    }
  }
  outcome.status = CloseFiles();
  if (failure) {
    if (outcome.status == 0) outcome.status = failure->number();
    // The diagnostic comes before any prompt, so that it is there while the prompt waits.
    console_.LeaveScreen(true);
    host_.WriteStandardError(DiagnosticLine(*failure));
  }
  if (prompt_due_ && may_prompt_ && host_.KeyboardIsConsole()) {
    ClearInterrupt();
    Prompt();
    // An interrupt during the wait ends the run as that interrupt.
    if (const InterruptKind late = PendingInterrupt(); late != InterruptKind::kNone) {
      outcome.interrupt = late;
    }
  }
  console_.LeaveScreen(false);
  console_.Flush();
  return outcome;
}

// Ending lies outside the trap: an error raised here is reported instead of trapped again.
int RunEnd::CloseFiles() {
  try {
    files_.CloseAllFiles();
  } catch (const RunError& error) {
    Report(error);
    return error.number();
  }
  return 0;
}

// An error while the run is ending cannot be trapped again: it is shown where the cursor stands.
void RunEnd::Report(const RunError& error) {
  prompt_due_ = true;
  console_.LineEnd();
  console_.WriteText(std::string(ErrorMessage(error.number())) +
                     " in line No line number in module " + kModuleName + " at address 0000:0000");
  console_.LineEnd();
}

void RunEnd::Prompt() {
  console_.LineEnd();
  console_.WriteText("Hit any key to return to system");
  console_.Flush();
  host_.AwaitKey();
  console_.LineEnd();
}

}  // namespace quorlen
