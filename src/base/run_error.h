#ifndef QUORLEN_BASE_RUN_ERROR_H_
#define QUORLEN_BASE_RUN_ERROR_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorlen {

// The numbered run-time errors of the system.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Every error, with its fixed message: the one table, in rising order of numbers.
struct ErrorRow {
  ErrorNumber number;
  std::string_view message;
};
inline constexpr std::array<ErrorRow, 21> kErrors = {{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceFault, "Device fault"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
}};

constexpr bool ErrorTableRises() {
  for (std::size_t row = 1; row < kErrors.size(); ++row) {
    if (kErrors[row - 1].number >= kErrors[row].number) return false;
  }
  return true;
}
static_assert(ErrorTableRises(), "the errors are not in rising order, or one is there twice");

// The fixed message of an error number ("File not found" for 53).
std::string_view ErrorMessage(int number);

// A run-time error: its number, and for the diagnostic line what it concerns (a file, a step),
// which file of the set-up that is, the host's own reason and a hint where one is plain.
// Raising one abandons the operation in progress; the run's trap is the one place that takes it.
class RunError {
 public:
  RunError(int number, std::string subject, std::string reason = {})
      : number_(number), subject_(std::move(subject)), reason_(std::move(reason)) {}

  int number() const { return number_; }
  const std::string& subject() const { return subject_; }
  void set_subject(std::string subject) { subject_ = std::move(subject); }
  const std::string& role() const { return role_; }
  void set_role(std::string role) { role_ = std::move(role); }
  const std::string& reason() const { return reason_; }
  void set_reason(std::string reason) { reason_ = std::move(reason); }
  const std::string& hint() const { return hint_; }
  void set_hint(std::string hint) { hint_ = std::move(hint); }
  // What the failure left behind, where that is not what the run promises.
  const std::string& aftermath() const { return aftermath_; }
  void set_aftermath(std::string aftermath) { aftermath_ = std::move(aftermath); }

  // "Path not found (error 76): bull/STATS.TXT (MONO bulletin, quorlen.cfg line 2): No such
  // file or directory; create the directory or correct that line"
  std::string Describe() const;

 private:
  int number_;
  std::string subject_;
  std::string role_;
  std::string reason_;
  std::string hint_;
  std::string aftermath_;
};

[[noreturn]] void RaiseError(int number, std::string subject = {}, std::string reason = {},
                             std::string hint = {});

// How a diagnostic names a file: as the sysop wrote it (whatever host path it came to), which file
// of the set-up it is, and what to do where its path leads nowhere. Given where the file is
// opened, it goes with every step on that file.
struct FileLabel {
  std::string shown;
  std::string role;
  std::string missing_path_hint;
};

// The one rule by which an error comes to concern a file: it names the file as labelled; a role
// and a hint already given by a closer step stay.
void Label(RunError& error, const FileLabel& label);

// Runs a step on the labelled file.
template <typename Step>
auto OnFile(const FileLabel& label, Step step) {
  try {
    return step();
  } catch (RunError& error) {
    Label(error, label);
    throw;
  }
}

// Text that came from outside (a path, a caller's bytes) as a terminal may show it: every control
// byte (below 32, 127, and the C1 controls 128 to 159, raw or in UTF-8) written as "\x1b" and the
// like, so that it can neither move the cursor nor set the window's title. Other bytes, UTF-8
// letters among them, stay.
std::string ShownOnTerminal(std::string_view text);

// The diagnostic line of an error, as standard error shows it: "quorlen: " and its description.
std::string DiagnosticLine(const RunError& error);

// The diagnostic line of an error that concerns nothing in particular, made in `out` without
// taking memory, for when there is none left; what fits of it.
std::string_view PlainDiagnosticLine(int number, char* out, std::size_t size);

}  // namespace quorlen

#endif  // QUORLEN_BASE_RUN_ERROR_H_
