// POSIX realisation of the host file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/file_primitives.h"
#include "host/interrupt.h"
#include "host/temporary_name.h"

namespace quorlen {

namespace {

// Symbolic links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

// A call that a signal interrupted is made again.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A call that may wait long (a FIFO's reader, another run's lock) also gives way to a break.
template <typename Call>
auto RetryingUnlessInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    CheckForInterrupt();
  }
}

[[noreturn]] void RaiseHostError(int number, const std::string& subject, int error) {
  RaiseError(number, subject, std::strerror(error));
}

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

// Only "no such file" means that nothing is there (and "not a directory", for a path through a
// file); any other failure to look is the run's error, never taken for "missing".
bool Missing(int error) { return error == ENOENT || error == ENOTDIR; }

int PathError(int error, const std::string& path, bool for_writing);

bool IsDirectory(const std::string& path) {
  struct stat st;
  if (Retrying([&] { return stat(path.c_str(), &st); }) == 0) return S_ISDIR(st.st_mode);
  if (!Missing(errno)) RaiseHostError(PathError(errno, path, true), path, errno);
  return false;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The error of a path that names no file: its directory may be missing too.
int MissingError(const std::string& path, bool for_writing) {
  return (for_writing || !IsDirectory(DirectoryOf(path))) ? kPathNotFound : kFileNotFound;
}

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
    case EIO:
      return kDeviceFault;
    case EROFS:
      return kPermissionDenied;
    default:
      return DeviceError(error);
  }
}

// The names in a directory; false when it cannot be listed because it does not exist.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  DIR* dir;
  do dir = opendir(directory.empty() ? "." : directory.c_str());
  while (dir == nullptr && errno == EINTR);
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    RaiseHostError(PathError(errno, directory, false), directory, errno);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr && errno == EINTR) continue;
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) RaiseHostError(DeviceError(error), directory, error);
  return true;
}

// The entry of `directory` that equals `name` regardless of case; the first in byte order
// when several do, so that the choice does not depend on the directory's order.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  std::vector<std::string> names;
  if (!ListDirectory(directory, names)) return {};
  std::string found;
  for (const std::string& entry : names) {
    if (SameIgnoringCase(name, entry) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Whether something is at the path.
bool Present(const std::string& path) {
  struct stat st;
  if (Retrying([&] { return lstat(path.c_str(), &st); }) == 0) return true;
  if (!Missing(errno)) RaiseHostError(PathError(errno, path, true), path, errno);
  return false;
}

class PosixReader : public HostReader {
 public:
  PosixReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReader() override { close(fd_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    // A log on a slow device or a pipe must not keep a break waiting.
    const ssize_t got = RetryingUnlessInterrupted([&] { return read(fd_, buffer, size); });
    if (got < 0)
      RaiseHostError(errno == EISDIR ? kPathFileAccessError : DeviceError(errno), path_, errno);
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
    while (size > 0) {
      const ssize_t put = RetryingUnlessInterrupted([&] { return write(fd_, data, size); });
      if (put == 0) RaiseHostError(kDiskFull, path_, ENOSPC);
      if (put < 0) RaiseHostError(WriteError(errno), path_, errno);
      data += put;
      size -= static_cast<std::size_t>(put);
    }
  }

  void Sync() override {
    if (Retrying([&] { return fsync(fd_); }) != 0) RaiseHostError(WriteError(errno), path_, errno);
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is closed all the same.
    if (close(fd) != 0 && errno != EINTR) RaiseHostError(WriteError(errno), path_, errno);
  }

  // A new file was made with the mode any new file gets, so that the directory's default ACL
  // applies to it as to any other; one that replaces a file takes that file's owner, group, mode
  // and access ACL.
  void CarryAttributesOf(const std::string& replaced) override {
    if (replaced.empty()) return;
    struct stat old;
    if (Retrying([&] { return stat(replaced.c_str(), &old); }) != 0) {
      RaiseHostError(PathError(errno, replaced, true), replaced, errno);
    }
    mode_t mode = old.st_mode & 07777;
    if (!CarryOwner(old)) mode &= 0777;  // set-id bits stay only with their owner
    if (Retrying([&] { return fchmod(fd_, mode); }) != 0) {
      const int error = errno;
      // Where the file system keeps no modes of its own (FAT, many network shares), the mount
      // gives every file the same one.
      if (!Refused(error) || (Now().st_mode & 07777) != mode) {
        RaiseCannotCarry("permissions", error);
      }
    }
    CarryAccessAcl(replaced);
  }

 private:
  // A file system that keeps no owners, modes or ACLs says so in one of these ways.
  static bool Refused(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
  }

  struct stat Now() {
    struct stat now;
    if (Retrying([&] { return fstat(fd_, &now); }) != 0) {
      RaiseHostError(PathError(errno, path_, true), path_, errno);
    }
    return now;
  }

  [[noreturn]] void RaiseCannotCarry(const char* what, int error) {
    RaiseError(Refused(error) ? kPathFileAccessError : PathError(error, path_, true), path_,
               std::string("the new file cannot be given the old one's ") + what + ": " +
                   std::strerror(error));
  }

  // The owner and the group of the old file; where the owner cannot be given away, the group
  // alone, which a member of the board's group may set. Returns whether the owner was set.
  bool CarryOwner(const struct stat& old) {
    if (Retrying([&] { return fchown(fd_, old.st_uid, old.st_gid); }) == 0) return true;
    const int error = errno;
    if (!Refused(error)) RaiseHostError(PathError(error, path_, true), path_, error);
    if (error == EPERM &&
        Retrying([&] { return fchown(fd_, static_cast<uid_t>(-1), old.st_gid); }) == 0) {
      return false;
    }
    // Where the mount gives every file its owner, the new file already has the old one's.
    const struct stat now = Now();
    if (now.st_gid != old.st_gid) RaiseCannotCarry("group", error);
    return now.st_uid == old.st_uid;
  }

  // The old file's access ACL, or none where it had none; nothing where the file system keeps no
  // ACLs.
  void CarryAccessAcl(const std::string& replaced) {
    static constexpr const char* kAccessAcl = "system.posix_acl_access";
    std::vector<char> acl(256);
    ssize_t size;
    for (;;) {
      size =
          Retrying([&] { return getxattr(replaced.c_str(), kAccessAcl, acl.data(), acl.size()); });
      if (size >= 0 || errno != ERANGE) break;
      acl.resize(acl.size() * 4);
    }
    if (size < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return;
      if (errno != ENODATA) RaiseHostError(PathError(errno, replaced, true), replaced, errno);
      // An ACL the new file took from its directory's default ACL goes: the old file had none.
      if (Retrying([&] { return fremovexattr(fd_, kAccessAcl); }) != 0 && errno != ENODATA &&
          errno != ENOTSUP) {
        RaiseCannotCarry("access ACL", errno);
      }
      return;
    }
    if (Retrying([&] {
          return fsetxattr(fd_, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0);
        }) != 0) {
      RaiseCannotCarry("access ACL", errno);
    }
  }

  int fd_;
  std::string path_;
};

using FileLock = HandleLock<int, close>;

class PosixFilePrimitives : public FilePrimitives {
 public:
  std::string Resolve(const std::string& path) override {
    std::string written = path;
    std::replace(written.begin(), written.end(), '\\', '/');
    if (written.empty() || Present(written)) return written;
    std::string resolved = written.front() == '/' ? "/" : "";
    bool lookup = true;
    for (const std::string& part : Components(written)) {
      const std::string exact = Join(resolved, part);
      if (lookup && !Present(exact)) {
        const std::string found = FindIgnoringCase(resolved, part);
        lookup = !found.empty();
        resolved = lookup ? Join(resolved, found) : exact;
      } else {
        resolved = exact;
      }
    }
    return resolved;
  }

  bool Exists(const std::string& path) override {
    std::string written = path;
    std::replace(written.begin(), written.end(), '\\', '/');
    return !written.empty() && Present(written);
  }

  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override {
    const int fd =
        RetryingUnlessInterrupted([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) RaiseHostError(PathError(errno, path, false), path, errno);
    struct stat st;
    if (Retrying([&] { return fstat(fd, &st); }) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      RaiseHostError(kPathFileAccessError, path, EISDIR);
    }
    return std::make_unique<PosixReader>(fd, path);
  }

  Target Inspect(const std::string& path) override {
    Target target{path, Kind::kMissing};
    for (int links = 0; links <= kMaxLinks; ++links) {
      struct stat st;
      if (Retrying([&] { return lstat(target.path.c_str(), &st); }) != 0) {
        if (errno != ENOENT) RaiseHostError(PathError(errno, target.path, true), path, errno);
        if (!IsDirectory(DirectoryOf(target.path))) RaiseHostError(kPathNotFound, path, ENOENT);
        return target;
      }
      if (!S_ISLNK(st.st_mode)) {
        target.kind = S_ISREG(st.st_mode)   ? Kind::kRegular
                      : S_ISDIR(st.st_mode) ? Kind::kDirectory
                                            : Kind::kOther;
        return target;
      }
      target.path = LinkTarget(target.path, path);
    }
    RaiseHostError(kPathNotFound, path, ELOOP);
  }

  void CheckWritable(const std::string& path) override {
    if (Retrying([&] { return access(path.c_str(), W_OK); }) != 0) {
      RaiseHostError(PathError(errno, path, true), path, errno);
    }
  }

  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    const int fd = RetryingUnlessInterrupted(
        [&] { return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) RaiseHostError(PathError(errno, path, true), path, errno);
    return std::make_unique<PosixFile>(fd, path);
  }

  std::string DirectoryIdentity(const std::string& directory) override {
    struct stat st;
    if (Retrying([&] { return stat(directory.c_str(), &st); }) != 0) {
      RaiseHostError(PathError(errno, directory, true), directory, errno);
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory) override {
    const int fd =
        Retrying([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) RaiseHostError(PathError(errno, directory, true), directory, errno);
    if (RetryingUnlessInterrupted([&] { return flock(fd, LOCK_EX); }) != 0 && errno != ENOLCK &&
        errno != EOPNOTSUPP) {
      const int error = errno;
      close(fd);
      RaiseHostError(PathError(error, directory, true), directory, error);
    }
    return std::make_unique<FileLock>(fd);
  }

  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    for (;;) {
      path = Join(directory, TemporaryName(prefix));
      const int fd = Retrying(
          [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
      if (fd >= 0) return std::make_unique<PosixFile>(fd, path);
      if (errno != EEXIST) {
        const int error = errno;
        path.clear();
        RaiseHostError(PathError(error, directory, true), directory, error);
      }
    }
  }

  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    for (;;) {
      backup = Join(directory, TemporaryName(prefix));
      if (Retrying([&] { return link(path.c_str(), backup.c_str()); }) == 0) return true;
      const int error = errno;
      if (error == EEXIST) continue;
      backup.clear();
      if (error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK ||
          error == ENOSYS) {
        return false;
      }
      RaiseHostError(PathError(error, path, true), path, error);
    }
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (Retrying([&] { return rename(from.c_str(), to.c_str()); }) != 0) {
      RaiseHostError(PathError(errno, to, true), to, errno);
    }
  }

  void SyncDirectory(const std::string& directory) override {
    const int fd =
        Retrying([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) RaiseHostError(PathError(errno, directory, true), directory, errno);
    const int synced = Retrying([&] { return fsync(fd); });
    const int error = errno;
    close(fd);
    // Some file systems cannot sync a directory at all; that is no failure of this run.
    if (synced != 0 && error != EINVAL && error != EROFS && error != ENOTSUP) {
      RaiseHostError(WriteError(error), directory, error);
    }
  }

  void Remove(const std::string& path) noexcept override {
    Retrying([&] { return unlink(path.c_str()); });
  }

  void RemoveWithPrefix(const std::string& directory, const std::string& prefix) noexcept override {
    std::vector<std::string> names;
    try {
      if (!ListDirectory(directory, names)) return;
    } catch (const RunError&) {
      return;
    }
    for (const std::string& name : names) {
      if (IsTemporaryName(name, prefix)) Remove(Join(directory, name));
    }
  }

 private:
  // Where the link at `link` points, relative to the link's directory.
  static std::string LinkTarget(const std::string& link, const std::string& shown) {
    char target[PATH_MAX];
    const ssize_t size =
        Retrying([&] { return readlink(link.c_str(), target, sizeof target - 1); });
    if (size < 0) RaiseHostError(PathError(errno, link, true), shown, errno);
    const std::string to(target, static_cast<std::size_t>(size));
    return to.front() == '/' ? to : Join(DirectoryOf(link), to);
  }
};

}  // namespace

std::unique_ptr<FilePrimitives> MakePosixFilePrimitives() {
  return std::make_unique<PosixFilePrimitives>();
}

}  // namespace quorlen
