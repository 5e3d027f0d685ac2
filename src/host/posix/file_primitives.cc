#include "host/posix/file_primitives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/posix/attributes.h"
#include "host/posix/directory_lock.h"
#include "host/posix/errors.h"
#include "host/posix/path_lookup.h"
#include "host/posix/system_calls.h"
#include "host/posix/users.h"
#include "host/temporary_name.h"

namespace quorlen {

namespace {

// Symbolic links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

class PosixReader : public HostReader {
 public:
  PosixReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReader() override { close(fd_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    // A log on a slow device or a pipe must not keep a break waiting.
    const ssize_t got = RetryingUnlessInterrupted([&] { return read(fd_, buffer, size); });
    if (got < 0) {
      RaiseHostError(errno == EISDIR ? kPathFileAccessError : DeviceError(errno), path_, errno);
    }
    return static_cast<std::size_t>(got);
  }

  std::int64_t SizeForReadingAt() override {
    struct stat st;
    if (Retrying([&] { return fstat(fd_, &st); }) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
  }

  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override {
    const ssize_t got = RetryingUnlessInterrupted([&] { return pread(fd_, buffer, size, offset); });
    if (got < 0) RaiseHostError(DeviceError(errno), path_, errno);
    return static_cast<std::size_t>(got);
  }

 private:
  int fd_;
  std::string path_;
};

class PosixFile : public HostFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  void Write(const char* data, std::size_t size) override {
    if (!WriteAll(fd_, data, size, true)) RaiseWriteError(path_);
  }

  void Sync() override {
    if (Retrying([&] { return fsync(fd_); }) != 0) RaiseWriteError(path_);
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is closed all the same.
    if (close(fd) != 0 && errno != EINTR) RaiseWriteError(path_);
  }

  void CarryAttributesOf(const std::string& replaced) override {
    GiveAttributes(fd_, path_, replaced);
  }

 private:
  int fd_;
  std::string path_;
};

// As the kernel's protected_symlinks and protected_fifos have it: in a directory that others may
// write, a link or a FIFO that neither this run's user nor the directory's owner made may have
// been put there to lead the run anywhere, root's run above all.
void RefusePlanted(const std::string& at, const struct stat& st, const char* what, const char* use,
                   const std::string& shown) {
  if (st.st_uid == geteuid()) return;
  struct stat directory;
  if (Retrying([&] { return stat(DirectoryOf(at).c_str(), &directory); }) != 0) {
    RaisePathError(at, true, errno, shown);
  }
  if ((directory.st_mode & S_IWOTH) == 0 || st.st_uid == directory.st_uid) return;
  RaiseError(
      kPathFileAccessError, shown,
      at + " is " + what + " of " + UserNamed(st.st_uid) + " in a directory that others may write",
      std::string("one that neither you nor the directory's owner made is not ") + use);
}

// Where the link at `link` points, relative to the link's directory.
std::string LinkTarget(const std::string& link, const std::string& shown) {
  char target[PATH_MAX];
  const ssize_t size = Retrying([&] { return readlink(link.c_str(), target, sizeof target - 1); });
  if (size < 0) RaisePathError(link, true, errno, shown);
  const std::string to(target, static_cast<std::size_t>(size));
  return to.front() == '/' ? to : Join(DirectoryOf(link), to);
}

// DOS's backslashes as the directory separators they stand for.
std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A file as its device and inode know it, whatever names it has.
std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// What the path names, links not followed; false only where nothing is there, as a second look by
// another call agrees: a look that fails must never be taken for a file that is not there, which
// the run would then make anew (a history of years begun again, a file's owner and mode lost).
bool LookAt(const std::string& path, struct stat& st, const std::string& shown) {
  for (int look = 0; look < 2; ++look) {
    if (Retrying([&] { return lstat(path.c_str(), &st); }) == 0) return true;
    if (errno != ENOENT) RaisePathError(path, true, errno, shown);
#if defined(O_PATH)
    const int fd = Retrying([&] { return open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
#else
    const int fd = Retrying([&] {
      return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
#endif
    if (fd < 0 && errno == ENOENT) return false;
    if (fd >= 0) close(fd);
  }
  RaiseError(kDeviceIoError, shown, "it is there, but looking at it failed", "run quorlen again");
}

// Moves a new file to a name where nothing stands, in one step that never replaces what does:
// renameat2's RENAME_NOREPLACE; where the file system lacks it, a second name made and the first
// removed; where it lacks that too (FAT), a look just before the move.
void RenameOverNothing(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
  if (Retrying([&] {
        return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      }) == 0) {
    return;
  }
  if (errno == EEXIST) RaiseFileAppeared(to);
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) RaisePathError(to, true);
#endif
  if (Retrying([&] { return link(from.c_str(), to.c_str()); }) == 0) {
    Retrying([&] { return unlink(from.c_str()); });
    return;
  }
  if (errno == EEXIST) RaiseFileAppeared(to);
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != ENOSYS) {
    RaisePathError(to, true);
  }
  struct stat st;
  if (Retrying([&] { return lstat(to.c_str(), &st); }) == 0) RaiseFileAppeared(to);
  if (errno != ENOENT) RaisePathError(to, true);
  if (Retrying([&] { return rename(from.c_str(), to.c_str()); }) != 0) RaisePathError(to, true);
}

class PosixFilePrimitives : public FilePrimitives {
 public:
  std::string Resolve(const std::string& path) override {
    return FindIgnoringCase(WithSlashes(path));
  }

  bool Exists(const std::string& path) override {
    return !path.empty() && Present(WithSlashes(path));
  }

  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override {
    const int fd =
        RetryingUnlessInterrupted([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) RaisePathError(path, false);
    struct stat st;
    if (Retrying([&] { return fstat(fd, &st); }) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      RaiseHostError(kPathFileAccessError, path, EISDIR);
    }
    return std::make_unique<PosixReader>(fd, path);
  }

  Target Inspect(const std::string& path) override { return Follow(path, true); }

  FileIdentity Identify(const std::string& path) override {
    struct stat st;
    const Target target = Follow(path, false, &st);
    FileIdentity identity;
    if (target.kind != Kind::kRegular && target.kind != Kind::kMissing) return identity;
    if (target.kind == Kind::kRegular) {
      identity.file = IdentityOf(st);
    }
    char directory[PATH_MAX];
    if (realpath(DirectoryOf(target.path).c_str(), directory) != nullptr) {
      identity.name = Join(directory, NameOf(target.path));
      std::transform(identity.name.begin(), identity.name.end(), identity.name.begin(), UpperCase);
    }
    return identity;
  }

  void CheckWritable(const std::string& path, std::chrono::milliseconds) override {
    if (Retrying([&] { return access(path.c_str(), W_OK); }) == 0) return;
    const int error = errno;
    struct stat st;
    if (error == EACCES && Retrying([&] { return stat(path.c_str(), &st); }) == 0) {
      RaiseError(PathError(error, path, true), path, std::strerror(error), OwnerHint(st.st_uid));
    }
    RaisePathError(path, true, error);
  }

  // Opened without waiting: a FIFO that no program reads would keep the night's run waiting for
  // ever, so it is an error at once. Written as any file is once open.
  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    const int fd = RetryingUnlessInterrupted(
        [&] { return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
    if (fd < 0 && errno == ENXIO) {
      RaiseError(kDiskNotReady, path, "no program reads this FIFO",
                 "start the program that reads it first");
    }
    if (fd < 0) RaisePathError(path, true);
    Descriptor opened(fd);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) RaisePathError(path, true);
    return std::make_unique<PosixFile>(opened.Release(), path);
  }

  std::string DirectoryIdentity(const std::string& directory) override {
    struct stat st;
    if (Retrying([&] { return stat(directory.c_str(), &st); }) != 0) {
      RaisePathError(directory, true);
    }
    return IdentityOf(st);
  }

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    return LockDirectoryOf(directory, patience);
  }

  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    for (;;) {
      path = Join(directory, TemporaryName(prefix));
      const int fd = Retrying(
          [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
      if (fd >= 0) return std::make_unique<PosixFile>(fd, path);
      if (errno != EEXIST) {
        const int error = errno;
        path.clear();
        RaisePathError(directory, true, error);
      }
    }
  }

  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    // A file that another run replaces at that moment has no names left to link to, and the
    // kernel says ENOENT while its path already names the new one: a second try finds that.
    int vanished = 0;
    for (;;) {
      backup = Join(directory, TemporaryName(prefix));
      if (Retrying([&] { return link(path.c_str(), backup.c_str()); }) == 0) return true;
      const int error = errno;
      if (error == EEXIST || (error == ENOENT && ++vanished < 8)) continue;
      backup.clear();
      if (error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK ||
          error == ENOSYS) {
        return false;
      }
      RaisePathError(path, true, error);
    }
  }

  void Rename(const std::string& from, const std::string& to, bool replacing) override {
    if (!replacing) return RenameOverNothing(from, to);
    if (Retrying([&] { return rename(from.c_str(), to.c_str()); }) != 0) RaisePathError(to, true);
  }

  void SyncDirectory(const std::string& directory) override {
    const int fd =
        Retrying([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) RaisePathError(directory, true);
    const int synced = Retrying([&] { return fsync(fd); });
    const int error = errno;
    close(fd);
    // Some file systems cannot sync a directory at all; that is no failure of this run.
    if (synced != 0 && error != EINVAL && error != EROFS && error != ENOTSUP) {
      RaiseWriteError(directory, error);
    }
  }

  bool Remove(const std::string& path) noexcept override {
    return Retrying([&] { return unlink(path.c_str()); }) == 0 || errno == ENOENT;
  }

  void RemoveLeftovers(const std::string& directory, const std::string& prefix) noexcept override {
    std::vector<std::string> names;
    try {
      if (!ListDirectory(directory, names)) return;
    } catch (const RunError&) {
      return;
    }
    for (const std::string& name : names) {
      if (!IsTemporaryName(name, prefix)) continue;
      const std::string path = Join(directory, name);
      struct stat st;
      if (Retrying([&] { return lstat(path.c_str(), &st); }) != 0) continue;
      // A file's change time is when it was made or last written, or linked for a backup.
      if (IsLeftover(name, static_cast<std::int64_t>(time(nullptr) - st.st_ctime))) Remove(path);
    }
  }

 private:
  // Where the path finally leads, links followed as the kernel would follow them. `guarded`,
  // what a neighbour could have planted is refused before it is followed or written.
  // `found`, where given, gets what the file at the end of the links is.
  static Target Follow(const std::string& path, bool guarded, struct stat* found = nullptr) {
    Target target{path, Kind::kMissing};
    struct stat own;
    struct stat& st = found != nullptr ? *found : own;
    for (int links = 0; links <= kMaxLinks; ++links) {
      if (!LookAt(target.path, st, path)) {
        if (!IsDirectory(DirectoryOf(target.path))) RaiseHostError(kPathNotFound, path, ENOENT);
        return target;
      }
      if (S_ISLNK(st.st_mode)) {
        if (guarded) RefusePlanted(target.path, st, "a symbolic link", "followed", path);
        target.path = LinkTarget(target.path, path);
        continue;
      }
      target.kind = S_ISREG(st.st_mode)   ? Kind::kRegular
                    : S_ISDIR(st.st_mode) ? Kind::kDirectory
                                          : Kind::kOther;
      if (guarded && target.kind == Kind::kOther) {
        RefusePlanted(target.path, st, S_ISFIFO(st.st_mode) ? "a FIFO" : "a device", "written",
                      path);
      }
      return target;
    }
    RaiseHostError(kPathNotFound, path, ELOOP);
  }
};

}  // namespace

std::unique_ptr<FilePrimitives> MakePosixFilePrimitives() {
  ProcessUmask();
  return std::make_unique<PosixFilePrimitives>();
}

}  // namespace quorlen
