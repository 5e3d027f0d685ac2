/*
 * Starts the binary with CreateProcessW, its output going to two files in a temporary directory of
 * its own. The process handle stays open from the start to the destructor, so Finished and Wait
 * can ask it more than once. Wait lets the process end before it reads the exit code and the
 * files.
 */
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen::testing {

namespace {

std::wstring Wide(const std::string& text) { return std::filesystem::path(text).wstring(); }

// The binary's path as Windows names it: a Unix path is the same file on drive Z.
std::wstring BinaryPath() {
  std::string path = QUORLEN_BINARY;
  // "/build/q.exe" becomes "Z:\build\q.exe" once the slashes are turned.
  if (path.starts_with("/")) path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return Wide(path);
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD creation) {
  // TRUE marks the handle as inheritable; the child receives it only because CreateProcessW is
  // also told to pass handles on.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

StartedRun::StartedRun(const std::string& directory, const std::vector<std::string>& arguments,
                       const RunSetting&) {
  // Static, so successive runs in one test process draw different directory names.
  static std::mt19937_64 random(std::random_device{}());
  const auto captures =
      std::filesystem::temp_directory_path() / ("quorlen-run-" + std::to_string(random()));
  std::filesystem::create_directory(captures);
  captures_ = captures.string();
  out_path_ = (captures / "out").string();
  err_path_ = (captures / "err").string();
  const HANDLE in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = Inheritable(out_path_, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = Inheritable(err_path_, GENERIC_WRITE, CREATE_ALWAYS);
  // The quotes keep a path or argument with blanks together as one word.
  std::wstring command = L"\"" + BinaryPath() + L"\"";
  for (const std::string& argument : arguments) command += L" \"" + Wide(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // The command line is passed as a writable buffer because CreateProcessW may change it.
  if (!CreateProcessW(BinaryPath().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      Wide(directory).c_str(), &startup, &process)) {
    throw std::runtime_error("the binary cannot be started");
  }
  // The child has its own copies of the three stream handles, so the parent's can go; only the
  // process handle is still needed.
  CloseHandle(process.hThread);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  process_ = process.hProcess;
  pid_ = static_cast<int>(process.dwProcessId);
}

StartedRun::~StartedRun() {
  if (!finished_) Wait();
  // Closed after the wait, which needs it. The captures go last, once the process no longer holds
  // them open.
  CloseHandle(process_);
  std::error_code ignored;
  std::filesystem::remove_all(captures_, ignored);
}

bool StartedRun::Finished() {
  // A timeout of zero asks for the state without waiting.
  if (!finished_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) finished_ = true;
  return finished_;
}

BinaryRun StartedRun::Wait() {
  // Returns at once for a process that has ended, so no check of finished_ is needed.
  WaitForSingleObject(process_, INFINITE);
  finished_ = true;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  BinaryRun run;
  run.status = static_cast<int>(code);
  run.out = ReadFile(out_path_);
  run.err = ReadFile(err_path_);
  return run;
}

}  // namespace quorlen::testing
