#ifndef QUORLEN_HOST_POSIX_ERRORS_H_
#define QUORLEN_HOST_POSIX_ERRORS_H_

#include <cerrno>
#include <string>

namespace quorlen {

// The system's reasons (errno) as the run-time errors they map onto.

// A failed open, look-up or rename of a path; `for_writing` decides the ones that depend on it.
int PathError(int error, const std::string& path, bool for_writing);
// A failed write, flush or close.
int WriteError(int error);
// A fault of the device.
int DeviceError(int error);
// Only "no such file" means that nothing is there (and "not a directory", for a path through a
// file); any other failure to look is the run's error, never taken for "missing".
bool Missing(int error);

// The one way a failed step on a path is raised: its error, the system's reason, and the path as
// the diagnostic shows it (`path` itself where `shown` is empty).
[[noreturn]] void RaisePathError(const std::string& path, bool for_writing, int error = errno,
                                 const std::string& shown = {});
[[noreturn]] void RaiseWriteError(const std::string& path, int error = errno);
// An error of the given number, with the system's reason for it.
[[noreturn]] void RaiseHostError(int number, const std::string& subject, int error);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_ERRORS_H_
