#ifndef QUORLEN_RUNTIME_CONSOLE_HOST_H_
#define QUORLEN_RUNTIME_CONSOLE_HOST_H_

#include <cstddef>
#include <string_view>

#include "runtime/interrupt.h"

namespace quorlen {

// The host's console, keyboard, standard streams and interrupts. The POSIX implementation lives
// in console_posix.cc.
namespace console_host {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();
bool TerminalShowsUtf8();

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};
TerminalSize QueryTerminalSize();

// Writes all the bytes; a standard output that went away is not the run's failure.
void WriteStandardOutput(const char* data, std::size_t size);
void WriteStandardError(std::string_view text);

// Keys typed during the run must not land on the progress screen.
void SilenceKeyboard();
void RestoreKeyboard();
// A short pause, typed-ahead keys discarded, then one key awaited without echo. An interrupt,
// the end of the input or a hang-up ends the wait too.
void AwaitKey();

// Control-Break is Ctrl-C (SIGINT); SIGTERM and SIGHUP also end the run at its next step. A
// file-size limit is a short write, not a signal.
void CatchInterrupts();
// Ends the process as the interrupt would have ended it, had it not been caught.
[[noreturn]] void EndByInterrupt(InterruptKind kind);

}  // namespace console_host
}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_CONSOLE_HOST_H_
