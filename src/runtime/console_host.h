#ifndef QUORLEN_RUNTIME_CONSOLE_HOST_H_
#define QUORLEN_RUNTIME_CONSOLE_HOST_H_

#include <cstddef>
#include <string_view>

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
// A short pause, typed-ahead keys discarded, then one key awaited without echo.
void AwaitKey();

// Control-Break is Ctrl-C (SIGINT); SIGTERM and SIGHUP also end the run at its next step.
void CatchInterrupts();
int PendingInterrupt();  // the signal's number, or 0
[[noreturn]] void EndByInterrupt(int signal_number);

}  // namespace console_host
}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_CONSOLE_HOST_H_
