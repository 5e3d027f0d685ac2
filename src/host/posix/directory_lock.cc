#include "host/posix/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include "base/run_error.h"
#include "host/posix/errors.h"
#include "host/posix/path_lookup.h"
#include "host/posix/system_calls.h"
#include "host/posix/users.h"

namespace quorlen {

namespace {

constexpr const char* kLockName = ".quorlen-lock";

class LockFile : public DirectoryLock {
 public:
  LockFile(int fd, std::shared_ptr<const HeldDirectory> directory)
      : fd_(fd), directory_(std::move(directory)) {}
  ~LockFile() override {
    Retrying([&] { return unlinkat(directory_->fd.get(), kLockName, 0); });
    close(fd_);
  }

 private:
  int fd_;
  std::shared_ptr<const HeldDirectory> directory_;
};

// Whether the lock file open on `fd` is still the one its name names.
bool StillNamedBy(int fd, const HeldDirectory& directory, const std::string& path) {
  struct stat open_file, named;
  if (Retrying([&] { return fstat(fd, &open_file); }) != 0) RaisePathError(path, true);
  if (Retrying([&] {
        return fstatat(directory.fd.get(), kLockName, &named, AT_SYMLINK_NOFOLLOW);
      }) != 0) {
    if (errno == ENOENT) return false;
    RaisePathError(path, true);
  }
  return SameFile(open_file, named);
}

// Whether the lock just taken is still of the file its name names. One this run made and cannot
// look at goes again: no other run can have locked it.
bool StillNamed(int fd, const HeldDirectory& directory, const std::string& path, bool made) {
  try {
    return StillNamedBy(fd, directory, path);
  } catch (const RunError&) {
    if (made) Retrying([&] { return unlinkat(directory.fd.get(), kLockName, 0); });
    throw;
  }
}

// A file system without locks (some network shares) says so in one of these ways; a run there
// goes on unlocked, and its sweep still leaves other runs' files alone.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// A new lock file may be opened by whoever may write its directory through its group, and by the
// directory's owner; never by all others, who could hold every run up.
void ShareWithWritersOf(int fd, const HeldDirectory& directory) {
  const uid_t owner = geteuid() == 0 ? directory.st.st_uid : static_cast<uid_t>(-1);
  [[maybe_unused]] const int owned = fchown(fd, owner, directory.st.st_gid);
  const mode_t mode = 0600 | ((directory.st.st_mode & S_IWGRP) ? 0060 : 0);
  [[maybe_unused]] const int moded = fchmod(fd, mode);
}

// What is in the lock's place, where it is no lock this run may take, refused at once.
void RefuseSquatted(const HeldDirectory& directory, const struct stat& st,
                    const std::string& path) {
  if (S_ISLNK(st.st_mode)) {
    RaiseError(kPathFileAccessError, path, "the directory's lock " + path + " is a symbolic link",
               "remove it");
  }
  if (!S_ISREG(st.st_mode)) {
    RaiseError(kPathFileAccessError, path,
               "the directory's lock " + path + " is not a plain file but " +
                   (S_ISDIR(st.st_mode)    ? "a directory"
                    : S_ISFIFO(st.st_mode) ? "a FIFO"
                    : S_ISSOCK(st.st_mode) ? "a socket"
                                           : "a device"),
               "remove it");
  }
  const bool others = directory.shared && directory.sticky() && st.st_uid != geteuid() &&
                      st.st_uid != directory.st.st_uid;
  if (others) {
    RaiseError(kPathFileAccessError, path,
               "the directory's lock " + path + " is a file of " + UserNamed(st.st_uid) +
                   " in a directory that others may write",
               "a lock that neither you nor the directory's owner made is not taken: its owner "
               "or root must remove it");
  }
}

// The directory's lock file, made where it is not there yet (`made` tells); never through a link,
// and never what someone else put in its place.
int OpenLock(const HeldDirectory& directory, const std::string& path, bool& made) {
  const int at = directory.fd.get();
  for (;;) {
    int fd = Retrying([&] {
      return openat(at, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    made = fd >= 0;
    if (!made && errno == EEXIST) {
      fd = Retrying([&] {
        return openat(at, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      });
      if (fd < 0 && errno == ENOENT) continue;  // its holder has just let it go
    }
    if (fd < 0) {
      const int error = errno;
      struct stat st;
      if (Retrying([&] { return fstatat(at, kLockName, &st, AT_SYMLINK_NOFOLLOW); }) == 0) {
        RefuseSquatted(directory, st, path);
      }
      RaisePathError(path, true, error);
    }
    Descriptor lock(fd);
    struct stat st;
    if (Retrying([&] { return fstat(fd, &st); }) != 0) {
      const int error = errno;
      if (made) unlinkat(at, kLockName, 0);
      RaisePathError(path, true, error);
    }
    RefuseSquatted(directory, st, path);
    if (made) ShareWithWritersOf(fd, directory);
    return lock.Release();
  }
}

// Sleeps a moment, unless a break comes first.
void PauseBriefly() {
  timespec wait{0, 20 * 1000 * 1000};
  if (nanosleep(&wait, nullptr) != 0) CheckForInterrupt();
}

}  // namespace

std::unique_ptr<DirectoryLock> LockDirectoryOf(std::shared_ptr<const HeldDirectory> directory,
                                               std::chrono::milliseconds patience) {
  const std::string path = Join(directory->path, kLockName);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  Descriptor lock;
  bool made = false;
  for (;;) {
    if (lock.get() < 0) lock.Reset(OpenLock(*directory, path, made));
    if (Retrying([&] { return flock(lock.get(), LOCK_EX | LOCK_NB); }) == 0) {
      if (StillNamed(lock.get(), *directory, path, made)) {
        return std::make_unique<LockFile>(lock.Release(), std::move(directory));
      }
      lock.Reset();
    } else {
      const int error = errno;
      if (NoLocksHere(error))
        return std::make_unique<LockFile>(lock.Release(), std::move(directory));
      if (error != EWOULDBLOCK) RaisePathError(path, true, error);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      RaiseLockHeldTooLong(path, directory->path, patience);
    }
    PauseBriefly();
  }
}

}  // namespace quorlen
