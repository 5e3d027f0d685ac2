// POSIX realisation of the console, keyboard and interrupts.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "runtime/console_host.h"

namespace quorlen::console_host {

namespace {

bool keyboard_silenced = false;
int keyboard_fd = -1;
termios saved_modes;

// CatchInterrupts, NoteSignal and EndByInterrupt all work from this table, so a new entry is
// caught, noted and ended alike.
constexpr struct {
  int signal_number;
  InterruptKind kind;
} kInterruptSignals[] = {
    {SIGINT, InterruptKind::kBreak},
    {SIGTERM, InterruptKind::kTerminate},
    {SIGHUP, InterruptKind::kHangUp},
};

// Runs as a signal handler, so whatever is added here must be async-signal-safe.
void NoteSignal(int signal_number) {
  for (const auto& interrupt : kInterruptSignals) {
    if (interrupt.signal_number == signal_number) NoteInterrupt(interrupt.kind);
  }
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    // A caught signal can break off a write before any byte has gone, and the same bytes are tried
    // again.
    if (put < 0 && errno == EINTR) continue;
    // On any other error the rest is dropped without a report.
    if (put <= 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void Pause(long milliseconds) {
  // Nanoseconds must stay below one second: 1500 gives 1 second and 500000000 nanoseconds.
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep puts the time left back into `wait`, so an interrupted pause goes on and does not
  // start afresh.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool TerminalShowsUtf8() {
  // Until the environment's locale is adopted, nl_langinfo would describe the "C" locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

TerminalSize QueryTerminalSize() {
  TerminalSize size;
  winsize ws{};
  // A terminal may report a size of zero, and then the default of 25 by 80 stands.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
  }
  return size;
}

void WriteStandardOutput(const char* data, std::size_t size) {
  WriteAll(STDOUT_FILENO, data, size);
}

void WriteStandardError(std::string_view text) {
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

// The keyboard's terminal is standard input's, or the screen's when input comes from elsewhere:
// keys typed there, ^C among them, would otherwise be echoed onto the screen.
void SilenceKeyboard() {
  keyboard_fd = StandardInputIsTerminal()    ? STDIN_FILENO
                : StandardOutputIsTerminal() ? STDOUT_FILENO
                                             : -1;
  if (keyboard_fd < 0 || tcgetattr(keyboard_fd, &saved_modes) != 0) return;
  termios quiet = saved_modes;
  // ISIG is left on, so ^C still raises its signal during the run.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (tcsetattr(keyboard_fd, TCSANOW, &quiet) == 0) keyboard_silenced = true;
}

void RestoreKeyboard() {
  if (keyboard_silenced) tcsetattr(keyboard_fd, TCSANOW, &saved_modes);
  keyboard_silenced = false;
}

void AwaitKey() {
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  termios raw = modes;
  // Without ICANON a key arrives without Enter, and without ISIG ^C is read as a key like others.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Keys typed during this half second are thrown away by the flush, so a late keystroke does not
  // end the wait.
  Pause(500);
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  // Goes round again only after a signal that left no interrupt pending; the end of input returns
  // 0 and leaves the loop.
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR &&
         PendingInterrupt() == InterruptKind::kNone) {
  }
  // These are the modes found on entry, so echo turned off by SilenceKeyboard stays off until
  // RestoreKeyboard.
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void CatchInterrupts() {
  // The flags stay zero, without SA_RESTART, so a signal breaks off the read in AwaitKey.
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  for (const auto& interrupt : kInterruptSignals) {
    sigaction(interrupt.signal_number, &action, nullptr);
  }
  // With these two ignored, write reports an error where the signal would have ended the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void EndByInterrupt(InterruptKind kind) {
  int signal_number = SIGTERM;
  for (const auto& interrupt : kInterruptSignals) {
    if (interrupt.kind == kind) signal_number = interrupt.signal_number;
  }
  // The default action must be back and the signal unblocked before the raise, so that the parent
  // sees a death by that signal.
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal_number);
  // Reached only if the signal did not end the process; SIGINT then gives 130, as shells report
  // it.
  _exit(128 + signal_number);
}

}  // namespace quorlen::console_host
