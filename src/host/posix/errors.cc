/*
 * Turns errno values into the program's run-time error numbers and raises them. PathError,
 * WriteError and DeviceError only classify, the first two handing device faults on to DeviceError;
 * the raising functions at the end add the system's own text for the reason. The errno value
 * travels as an argument, so a look-up made while classifying cannot change the reason reported.
 */
#include "host/posix/errors.h"

#include <cstring>

#include "base/run_error.h"
#include "host/file_primitives.h"
#include "host/posix/path_lookup.h"

namespace quorlen {

namespace {

// The error of a path that names no file: its directory may be missing too.
int MissingError(const std::string& path, bool for_writing) {
  // For writing, the directory is blamed without a look. For reading, "a/b.txt" gives
  // kFileNotFound if its directory exists and kPathNotFound if not.
  return (for_writing || !IsDirectory(DirectoryOf(path))) ? kPathNotFound : kFileNotFound;
}

}  // namespace

int DeviceError(int error) {
  switch (error) {
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:
      return kDiskMediaError;
    default:
      return kDeviceIoError;
  }
}

bool Missing(int error) { return error == ENOENT || error == ENOTDIR; }

int PathError(int error, const std::string& path, bool for_writing) {
  switch (error) {
    case ENOENT:
      return MissingError(path, for_writing);
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return kPermissionDenied;
    case ENAMETOOLONG:
      return kBadFileName;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
    case EMLINK:
      return kTooManyFiles;
    case ENOMEM:
      return kOutOfMemory;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EMEDIUMTYPE:
      return DeviceError(error);
    default:
      return for_writing ? kTooManyFiles : kFileNotFound;
  }
}

int WriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    // Taken before the default, since DeviceError would make EIO kDeviceIoError, as it does for a
    // path.
    case EIO:
      return kDeviceFault;
    case EROFS:
      return kPermissionDenied;
    default:
      return DeviceError(error);
  }
}

void RaiseHostError(int number, const std::string& subject, int error) {
  RaiseError(number, subject, std::strerror(error));
}

void RaisePathError(const std::string& path, bool for_writing, int error,
                    const std::string& shown) {
  // Classification needs the path that really failed, perhaps a link's target, while the message
  // names `shown`.
  RaiseHostError(PathError(error, path, for_writing), shown.empty() ? path : shown, error);
}

void RaiseWriteError(const std::string& path, int error) {
  RaiseHostError(WriteError(error), path, error);
}

}  // namespace quorlen
