#ifndef QUORLEN_RUNTIME_RUN_ERROR_H_
#define QUORLEN_RUNTIME_RUN_ERROR_H_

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

// The fixed message of an error number ("File not found" for 53).
std::string_view ErrorMessage(int number);

// A run-time error: its number, and what it concerns (a file, a step), for the diagnostic line.
// Raising one abandons the operation in progress; the run's trap is the one place that takes it.
class RunError {
 public:
  RunError(int number, std::string subject) : number_(number), subject_(std::move(subject)) {}

  int number() const { return number_; }
  const std::string& subject() const { return subject_; }
  void set_subject(std::string subject) { subject_ = std::move(subject); }
  // A second diagnostic line, such as how the program is used.
  const std::string& advice() const { return advice_; }
  void set_advice(std::string advice) { advice_ = std::move(advice); }

  // "File not found (error 53): quorlen.cfg"
  std::string Describe() const;

 private:
  int number_;
  std::string subject_;
  std::string advice_;
};

[[noreturn]] void RaiseError(int number, std::string subject = {});

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_RUN_ERROR_H_
