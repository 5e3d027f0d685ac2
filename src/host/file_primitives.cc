/*
 * Turns three failures of file work into run errors, each with its path, a reason and advice;
 * control leaves through RaiseError and never returns to the caller.
 */
#include "host/file_primitives.h"

#include "base/run_error.h"

namespace quorlen {

void RaiseLockHeldTooLong(const std::string& lock, const std::string& directory,
                          std::chrono::milliseconds patience) {
  // Cut down to whole seconds: 1999 ms reads "1 second", 500 ms "0 seconds".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
  RaiseError(kPermissionDenied, lock,
             "another run has held this lock of " + directory + " for " + std::to_string(seconds) +
                 (seconds == 1 ? " second" : " seconds"),
             "run quorlen again once that run has ended");
}

void RaiseLookFailed(const std::string& path) {
  // The host's own reason is not passed in, so the message cannot show it.
  RaiseError(kDeviceIoError, path, "it is there, but looking at it failed", "run quorlen again");
}

void RaiseFileAppeared(const std::string& path) {
  RaiseError(kFileAlreadyExists, path,
             "it was not there when the run looked, and a file stands there now",
             "run quorlen again");
}

}  // namespace quorlen
