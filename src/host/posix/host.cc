// POSIX realisation of the host: terminals, keys and signals; the files are in
// file_primitives.cc.
#include "host/host.h"

#include <langinfo.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/posix/file_primitives.h"
#include "host/posix/system_calls.h"

namespace quorlen {

namespace {

constexpr struct {
  int signal_number;
  InterruptKind kind;
} kInterruptSignals[] = {
    {SIGINT, InterruptKind::kBreak},
    {SIGTERM, InterruptKind::kTerminate},
    {SIGHUP, InterruptKind::kHangUp},
};

void NoteSignal(int signal_number) {
  for (const auto& interrupt : kInterruptSignals) {
    if (interrupt.signal_number == signal_number) NoteInterrupt(interrupt.kind);
  }
}

// Sleeps, unless an interrupt comes first.
void Pause(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR &&
         PendingInterrupt() == InterruptKind::kNone) {
  }
}

bool LocaleShowsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

class PosixHost : public Host {
 public:
  PosixHost() : files_(MakePosixFilePrimitives()) {}

  FilePrimitives& Files() override { return *files_; }

  TerminalInfo StandardOutput() override {
    TerminalInfo info;
    info.terminal = isatty(STDOUT_FILENO) == 1;
    if (!info.terminal) {
      struct stat out, null;
      info.discarded = fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) &&
                       stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev;
      return info;
    }
    info.utf8 = LocaleShowsUtf8();
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      info.rows = ws.ws_row;
      info.columns = ws.ws_col;
    }
    return info;
  }

  bool KeyboardIsConsole() override {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  }

  bool WriteStandardOutput(const char* data, std::size_t size) override {
    return WriteAll(STDOUT_FILENO, data, size, false);
  }

  void WriteStandardError(std::string_view text) override {
    WriteAll(STDERR_FILENO, text.data(), text.size(), false);
  }

  int ProcessorsAvailable() override {
    int processors = 1;
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
    // A container's quota, as cgroup v2 states it: "QUOTA PERIOD", or "max" for none.
    if (FILE* limit = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
      long long quota = 0, period = 0;
      if (std::fscanf(limit, "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0) {
        processors = std::min<long long>(processors, std::max<long long>(1, quota / period));
      }
      std::fclose(limit);
    }
#else
    processors = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
#endif
    return std::max(processors, 1);
  }

  std::string Environment(const char* name) override {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  }

  // The keyboard's terminal is standard input's, or the screen's when input comes from
  // elsewhere: keys typed there, ^C among them, would otherwise be echoed onto the screen.
  void SilenceKeyboard() override {
    keyboard_fd_ = isatty(STDIN_FILENO) == 1    ? STDIN_FILENO
                   : isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO
                                                : -1;
    if (keyboard_fd_ < 0 || tcgetattr(keyboard_fd_, &saved_modes_) != 0) return;
    termios quiet = saved_modes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (tcsetattr(keyboard_fd_, TCSANOW, &quiet) == 0) keyboard_silenced_ = true;
  }

  void RestoreKeyboard() override {
    if (keyboard_silenced_) tcsetattr(keyboard_fd_, TCSANOW, &saved_modes_);
    keyboard_silenced_ = false;
  }

  void AwaitKey() override {
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    termios raw = modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    Pause(500);
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    while (PendingInterrupt() == InterruptKind::kNone && read(STDIN_FILENO, &key, 1) < 0 &&
           errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }

  void CatchInterrupts() override {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    for (const auto& interrupt : kInterruptSignals) {
      sigaction(interrupt.signal_number, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
  }

  // The signal is raised again with its default action, so that the shell sees how the program
  // ended.
  [[noreturn]] void EndByInterrupt(InterruptKind kind) override {
    int signal_number = SIGTERM;
    for (const auto& interrupt : kInterruptSignals) {
      if (interrupt.kind == kind) signal_number = interrupt.signal_number;
    }
    std::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal_number);
    _exit(128 + signal_number);
  }

 private:
  std::unique_ptr<FilePrimitives> files_;
  bool keyboard_silenced_ = false;
  int keyboard_fd_ = -1;
  termios saved_modes_{};
};

}  // namespace

std::unique_ptr<Host> MakeHost() {
#if defined(__GLIBC__)
  // The scan's threads take a few blocks each as a part begins: one arena serves them all, where
  // an arena of its own would reserve 64 MiB of address space for each thread, which a limit of
  // address space (ulimit -v) cannot give, and which would stay taken after the threads end.
  mallopt(M_ARENA_MAX, 1);
#endif
  return std::make_unique<PosixHost>();
}

}  // namespace quorlen
