#ifndef QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_
#define QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_

#include <functional>
#include <string>
#include <vector>

namespace quorlen::testing {

struct BinaryRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunSetting {
  std::function<void()> in_child;    // run in the child just before the binary starts
  std::vector<std::string> wrapper;  // a program that runs the binary, with its arguments
  std::string binary;                // another copy of the binary to run; empty for the built one
};

// Runs the quorlen binary in `directory` with the arguments, standard input from /dev/null and
// standard output and error captured.
BinaryRun RunQuorlen(const std::string& directory, const std::vector<std::string>& arguments,
                     const RunSetting& setting = {});

// The emulator that runs the binary of a cross build, as its words; empty for a native one.
std::vector<std::string> EmulatorCommand();
inline bool Emulated() { return !EmulatorCommand().empty(); }

// Starts the binary so, and waits for it only when asked.
class StartedRun {
 public:
  StartedRun(const std::string& directory, const std::vector<std::string>& arguments,
             const RunSetting& setting = {});
  ~StartedRun();
  bool Finished();  // without waiting
  BinaryRun Wait();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  [[maybe_unused]] void* process_ = nullptr;  // the process's handle, where the host has them
  int wait_status_ = 0;
  bool finished_ = false;
  std::string out_path_;
  std::string err_path_;
  std::string captures_;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_
