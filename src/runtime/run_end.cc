#include "runtime/run_end.h"

#include <csignal>
#include <new>
#include <stdexcept>

#include "runtime/console_host.h"

namespace quorlen {

namespace {

constexpr const char* kModuleName = "QUORLE21";

}  // namespace

void CheckForInterrupt() {
  if (const int signal_number = console_host::PendingInterrupt()) throw Interrupt{signal_number};
}

RunEnd::RunEnd(Console& console, FileChannels& files, Host host)
    : console_(console), files_(files), host_(std::move(host)) {}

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

RunOutcome RunEnd::SetErrorTrap(const std::function<void()>& steps) {
  try {
    RunSteps(steps);
  } catch (const RunError& error) {
    RunOutcome outcome = EndRun();
    if (outcome.status == 0) outcome.status = error.number();
    console_.LeaveScreen(true);
    host_.write_diagnostic("quorlen: " + error.Describe() + "\n");
    if (!error.advice().empty()) host_.write_diagnostic(error.advice() + "\n");
    return outcome;
  } catch (const Interrupt& interrupt) {
    if (interrupt.signal_number == SIGINT) {
      console_.WriteText("*Break*");
      prompt_ = true;
    }
    RunOutcome outcome = EndRun();
    outcome.signal_number = interrupt.signal_number;
    console_.LeaveScreen(false);
    return outcome;
  }
  RunOutcome outcome = EndRun();
  console_.LeaveScreen(false);
  return outcome;
}

// Ending lies outside the trap: an error raised here is reported instead of trapped again.
RunOutcome RunEnd::EndRun() {
  RunOutcome outcome;
  try {
    files_.CloseAllFiles();
  } catch (const RunError& error) {
    Report(error);
    outcome.status = error.number();
  }
  if (prompt_ && host_.keyboard_and_screen_are_console) Prompt();
  console_.Flush();
  return outcome;
}

// An error while the run is ending cannot be trapped again: it is shown where the cursor stands.
void RunEnd::Report(const RunError& error) {
  prompt_ = true;
  console_.LineEnd();
  console_.WriteText(std::string(ErrorMessage(error.number())) +
                     " in line No line number in module " + kModuleName + " at address 0000:0000");
  console_.LineEnd();
}

void RunEnd::Prompt() {
  console_.LineEnd();
  console_.WriteText("Hit any key to return to system");
  console_.Flush();
  host_.await_key();
  console_.LineEnd();
}

}  // namespace quorlen
