#ifndef QUORLEN_RUNTIME_RUN_END_H_
#define QUORLEN_RUNTIME_RUN_END_H_

#include <functional>
#include <string>

#include "base/run_error.h"
#include "host/host.h"
#include "host/interrupt.h"
#include "runtime/console.h"
#include "runtime/file_channels.h"

namespace quorlen {

// How the process ends: an exit status, or the interrupt that ended the run raised again.
struct RunOutcome {
  int status = 0;
  InterruptKind interrupt = InterruptKind::kNone;
};

// The error trap and the end of the run. Any run-time error raised by the steps ends the run:
// every file is closed (an unfinished bulletin never replaces the old one), one diagnostic line
// goes to standard error, and the exit status is the error's number. An error raised while the
// run is already ending is reported on the screen and followed by the key prompt.
class RunEnd {
 public:
  // Without `may_prompt` (a console that shows nothing) no key is awaited.
  RunEnd(Console& console, FileChannels& files, Host& host, bool may_prompt = true);

  // Runs the steps with the error trap set, then ends the run.
  RunOutcome RunUnderErrorTrap(const std::function<void()>& steps);

 private:
  // Closes every file; returns the number of an error raised meanwhile, after its report.
  int CloseFiles();
  void Report(const RunError& error);
  void Prompt();

  Console& console_;
  FileChannels& files_;
  Host& host_;
  bool may_prompt_;
  bool prompt_due_ = false;  // after the report, or after a break: the key prompt is shown
};

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_RUN_END_H_
