#include "base/run_error.h"

namespace quorlen {

std::string_view ErrorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kDivisionByZero:
      return "Division by zero";
    case kOutOfStringSpace:
      return "Out of string space";
    case kDeviceFault:
      return "Device fault";
    case kBadFileNameOrNumber:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kBadFileMode:
      return "Bad file mode";
    case kFileAlreadyOpen:
      return "File already open";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kInputPastEndOfFile:
      return "Input past end of file";
    case kBadFileName:
      return "Bad file name";
    case kTooManyFiles:
      return "Too many files";
    case kPermissionDenied:
      return "Permission denied";
    case kDiskNotReady:
      return "Disk not ready";
    case kDiskMediaError:
      return "Disk-media error";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

std::string RunError::Describe() const {
  std::string text(ErrorMessage(number_));
  text += " (error " + std::to_string(number_) + ")";
  if (!subject_.empty()) text += ": " + subject_;
  if (!role_.empty() && role_ != subject_) text += " (" + role_ + ")";
  if (!reason_.empty()) text += ": " + reason_;
  if (!hint_.empty()) text += "; " + hint_;
  return text;
}

void RaiseError(int number, std::string subject, std::string reason) {
  throw RunError(number, std::move(subject), std::move(reason));
}

}  // namespace quorlen
