#include "base/run_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

namespace {

constexpr std::string_view kProgram = "quorlen: ";

// "Path not found (error 76)", in `out`.
std::size_t PutHead(int number, char* out, std::size_t size) {
  const std::string_view message = ErrorMessage(number);
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, " (error %d)", number);
  std::size_t used = 0;
  for (const std::string_view piece : {message, std::string_view(digits, count > 0 ? count : 0)}) {
    const std::size_t taken = std::min(piece.size(), size - used);
    std::memcpy(out + used, piece.data(), taken);
    used += taken;
  }
  return used;
}

}  // namespace

std::string_view PlainDiagnosticLine(int number, char* out, std::size_t size) {
  if (size < kProgram.size() + 1) return {};
  std::memcpy(out, kProgram.data(), kProgram.size());
  std::size_t used = kProgram.size();
  used += PutHead(number, out + used, size - used - 1);
  out[used++] = '\n';
  return {out, used};
}

std::string RunError::Describe() const {
  char head[96];
  std::string text(head, PutHead(number_, head, sizeof head));
  if (!subject_.empty()) text += ": " + subject_;
  if (!role_.empty() && role_ != subject_) text += " (" + role_ + ")";
  if (!reason_.empty()) text += ": " + reason_;
  if (!hint_.empty()) text += "; " + hint_;
  return text;
}

void Label(RunError& error, const FileLabel& label) {
  if (!label.shown.empty()) error.set_subject(label.shown);
  if (error.role().empty()) error.set_role(label.role);
  if (error.number() == kPathNotFound && error.hint().empty()) {
    error.set_hint(label.missing_path_hint);
  }
}

std::string DiagnosticLine(const RunError& error) {
  return std::string(kProgram) + error.Describe() + "\n";
}

void RaiseError(int number, std::string subject, std::string reason) {
  throw RunError(number, std::move(subject), std::move(reason));
}

}  // namespace quorlen
