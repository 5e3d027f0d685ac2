#ifndef QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_
#define QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_

#include <chrono>
#include <memory>
#include <string>

#include "host/file_primitives.h"

namespace quorlen {

// A directory's lock is a file there, ".quorlen-lock", locked while a run writes in the directory.
// Only those who may make files in the directory may open it, so a mere reader cannot hold a run
// up. It goes with its holder, removed while still locked: a run that then finds the file it
// locked unnamed, or another in its place, was too late and tries again. Where the file system
// has no locks, the lock holds nothing.
std::unique_ptr<DirectoryLock> LockDirectoryOf(const std::string& directory,
                                               std::chrono::milliseconds patience);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_
