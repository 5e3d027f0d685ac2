#ifndef QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_
#define QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_

#include <chrono>
#include <memory>

#include "host/file_primitives.h"
#include "host/posix/held_directories.h"

namespace quorlen {

// A directory's lock is a file there, ".quorlen-lock", locked while a run writes in the directory.
// Only those who may make files in the directory's group may open it, so a mere reader cannot hold
// a run up. It goes with its holder, removed while still locked: a run that then finds the file it
// locked unnamed, or another in its place, was too late and tries again. One that is no plain file
// is refused at once, saying what it is; so is one of another user's (neither the runner's nor the
// directory's owner's) in a sticky directory others may write, where its owner alone could remove
// it. Where the file system has no locks, the lock holds nothing.
std::unique_ptr<DirectoryLock> LockDirectoryOf(std::shared_ptr<const HeldDirectory> directory,
                                               std::chrono::milliseconds patience);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_DIRECTORY_LOCK_H_
