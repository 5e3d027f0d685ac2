#include "host/posix/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include "base/run_error.h"
#include "host/posix/errors.h"
#include "host/posix/path_lookup.h"
#include "host/posix/system_calls.h"

namespace quorlen {

namespace {

constexpr const char* kLockName = ".quorlen-lock";

class LockFile : public DirectoryLock {
 public:
  LockFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LockFile() override {
    Retrying([&] { return unlink(path_.c_str()); });
    close(fd_);
  }

 private:
  int fd_;
  std::string path_;
};

// Whether the lock file open on `fd` is still the one its path names.
bool StillNamedBy(int fd, const std::string& path) {
  struct stat open_file, named;
  if (Retrying([&] { return fstat(fd, &open_file); }) != 0) RaisePathError(path, true);
  if (Retrying([&] { return lstat(path.c_str(), &named); }) != 0) {
    if (errno == ENOENT) return false;
    RaisePathError(path, true);
  }
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Whether the lock just taken is still of the file its path names. One this run made and cannot
// look at goes again: no other run can have locked it.
bool StillNamed(int fd, const std::string& path, bool made) {
  try {
    return StillNamedBy(fd, path);
  } catch (const RunError&) {
    if (made) Retrying([&] { return unlink(path.c_str()); });
    throw;
  }
}

// A file system without locks (some network shares) says so in one of these ways; a run there
// goes on unlocked, and its sweep still leaves other runs' files alone.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// A new lock file may be opened by whoever may write its directory: its group's members where the
// group may, anybody where anybody may, and the directory's owner.
void ShareWithWritersOf(int fd, const std::string& directory) {
  struct stat st;
  if (Retrying([&] { return stat(directory.c_str(), &st); }) != 0) return;
  const uid_t owner = geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1);
  [[maybe_unused]] const int owned = fchown(fd, owner, st.st_gid);
  const mode_t mode =
      0600 | ((st.st_mode & S_IWGRP) ? 0060 : 0) | ((st.st_mode & S_IWOTH) ? 0006 : 0);
  [[maybe_unused]] const int moded = fchmod(fd, mode);
}

// The directory's lock file, made where it is not there yet (`made` tells); never through a link,
// and never a FIFO or a device that someone put in its place.
int OpenLock(const std::string& path, const std::string& directory, bool& made) {
  for (;;) {
    int fd = Retrying([&] {
      return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    made = fd >= 0;
    if (!made && errno == EEXIST) {
      fd = Retrying([&] {
        return open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      });
      if (fd < 0 && errno == ENOENT) continue;  // its holder has just let it go
    }
    if (fd < 0) {
      if (errno == ELOOP) {
        RaiseError(kPathFileAccessError, path, "the directory's lock is a symbolic link",
                   "remove it");
      }
      RaisePathError(path, true);
    }
    Descriptor lock(fd);
    struct stat st;
    if (Retrying([&] { return fstat(fd, &st); }) != 0) {
      const int error = errno;
      if (made) unlink(path.c_str());
      RaisePathError(path, true, error);
    }
    if (!S_ISREG(st.st_mode)) {
      RaiseError(kPathFileAccessError, path, "the directory's lock is not a plain file",
                 "remove it");
    }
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

std::unique_ptr<DirectoryLock> LockDirectoryOf(const std::string& directory,
                                               std::chrono::milliseconds patience) {
  const std::string path = Join(directory, kLockName);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  Descriptor lock;
  bool made = false;
  for (;;) {
    if (lock.get() < 0) lock.Reset(OpenLock(path, directory, made));
    if (Retrying([&] { return flock(lock.get(), LOCK_EX | LOCK_NB); }) == 0) {
      if (StillNamed(lock.get(), path, made)) {
        return std::make_unique<LockFile>(lock.Release(), path);
      }
      lock.Reset();
    } else {
      const int error = errno;
      if (NoLocksHere(error)) return std::make_unique<LockFile>(lock.Release(), path);
      if (error != EWOULDBLOCK) RaisePathError(path, true, error);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      RaiseLockHeldTooLong(path, directory, patience);
    }
    PauseBriefly();
  }
}

}  // namespace quorlen
