#ifndef QUORLEN_HOST_HOST_H_
#define QUORLEN_HOST_HOST_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_primitives.h"
#include "host/interrupt.h"

namespace quorlen {

// What standard output is: a terminal the screen can be drawn on, and how, or plain text.
struct TerminalInfo {
  bool terminal = false;
  bool discarded = false;  // the null device, which keeps nothing written to it
  bool utf8 = true;
  int rows = 25;
  int columns = 80;
};

// The machine the program runs on: its file system, its console and keyboard, its standard
// streams and the interrupts it receives. RealMain makes the one of this platform and hands it
// down; tests hand down fakes.
class Host {
 public:
  virtual ~Host() = default;

  virtual FilePrimitives& Files() = 0;

  // Standard output as a console. A console whose kind is unknown is drawn as plain text.
  virtual TerminalInfo StandardOutput() = 0;
  // Whether standard input and output are both the console, so that a key can be awaited.
  virtual bool KeyboardIsConsole() = 0;
  // Writes all the bytes; a standard output that went away is not the run's failure. Returns
  // whether every byte was taken.
  virtual bool WriteStandardOutput(const char* data, std::size_t size) = 0;
  virtual void WriteStandardError(std::string_view text) = 0;
  // How many processors this process may use at once: those its affinity allows, and no more
  // than its share of processor time (a container's quota) keeps busy.
  virtual int ProcessorsAvailable() = 0;
  // An environment variable's value; empty when it is not set.
  virtual std::string Environment(const char* name) = 0;

  // Keys typed during the run must not land on the progress screen.
  virtual void SilenceKeyboard() = 0;
  virtual void RestoreKeyboard() = 0;
  // A short pause, typed-ahead keys discarded, then one key awaited without echo. An interrupt,
  // the end of the input or a hang-up ends the wait too.
  virtual void AwaitKey() = 0;

  // From now on a break and the system's requests to end are noted (NoteInterrupt) rather than
  // ending the process; a file-size limit is a short write.
  virtual void CatchInterrupts() = 0;
  // Ends the process as the interrupt ends a program of this platform that does not catch it.
  [[noreturn]] virtual void EndByInterrupt(InterruptKind kind) = 0;
};

// The host of this platform.
std::unique_ptr<Host> MakeHost();

}  // namespace quorlen

#endif  // QUORLEN_HOST_HOST_H_
