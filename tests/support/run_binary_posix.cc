/*
 * Runs the binary in a forked child whose output goes to two files in a fresh temporary directory.
 * Wait reaps the child and reads the files back, and the destructor waits if nobody has, then
 * removes the directory. finished_ keeps a child from being reaped twice.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen::testing {

StartedRun::StartedRun(const std::string& directory, const std::vector<std::string>& arguments,
                       const RunSetting& setting) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorlen-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  captures_ = pattern;
  out_path_ = captures_ + "/out";
  err_path_ = captures_ + "/err";
  std::vector<std::string> command = setting.wrapper;
  // The wrapper comes first, so it runs the emulator, which in turn runs the binary with the
  // arguments.
  for (const std::string& word : EmulatorCommand()) command.push_back(word);
  command.push_back(setting.binary.empty() ? std::string(QUORLEN_BINARY) : setting.binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Comes after the redirection, so whatever the hook prints is captured too.
    if (setting.in_child) setting.in_child();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit leaves the buffers and exit handlers copied from the
    // parent alone.
    _exit(127);
  }
}

StartedRun::~StartedRun() {
  if (!finished_) Wait();
  std::error_code ignored;
  std::filesystem::remove_all(captures_, ignored);
}

bool StartedRun::Finished() {
  // With WNOHANG a running child gives 0, not its pid; the status of an ended one is kept for
  // Wait.
  if (!finished_ && waitpid(pid_, &wait_status_, WNOHANG) == pid_) finished_ = true;
  return finished_;
}

BinaryRun StartedRun::Wait() {
  if (!finished_) waitpid(pid_, &wait_status_, 0);
  finished_ = true;
  BinaryRun run;
  // A child ended by signal 9 gives 137.
  run.status = WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
  run.out = ReadFile(out_path_);
  run.err = ReadFile(err_path_);
  return run;
}

}  // namespace quorlen::testing
