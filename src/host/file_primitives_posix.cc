// POSIX realisation of the host file system.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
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

// The umask, read once while the program is still one thread: reading it means setting it.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

// The mode that open() with 0666 gives a new file in the directory: the owner, group (or mask)
// and other entries of its default ACL where it has one, which the umask then does not narrow;
// else 0666 less the umask.
mode_t OrdinaryMode(const std::string& directory) {
  static constexpr const char* kDefaultAcl = "system.posix_acl_default";
  std::vector<unsigned char> acl(4 + 8 * 32);
  ssize_t size;
  for (;;) {
    size =
        Retrying([&] { return getxattr(directory.c_str(), kDefaultAcl, acl.data(), acl.size()); });
    if (size >= 0 || errno != ERANGE) break;
    acl.resize(acl.size() * 4);
  }
  if (size < 4 + 8) return 0666 & ~ProcessUmask();
  // A version word, then entries of a tag, permissions and an id, little-endian whatever the
  // processor.
  int owner = 0, group = 0, mask = -1, other = 0;
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8) {
    const int tag = acl[at] | acl[at + 1] << 8;
    const int permissions = acl[at + 2] & 7;
    if (tag == 0x01) owner = permissions;
    if (tag == 0x04) group = permissions;
    if (tag == 0x10) mask = permissions;
    if (tag == 0x20) other = permissions;
  }
  const int group_class = mask >= 0 ? mask : group;
  return static_cast<mode_t>((owner & 6) << 6 | (group_class & 6) << 3 | (other & 6));
}

// "user 1001 (mallory)", or "user 1001" for one the password file does not name.
std::string UserNamed(uid_t user) {
  std::string named = "user " + std::to_string(user);
  std::ifstream passwd("/etc/passwd");
  for (std::string line; std::getline(passwd, line);) {
    const std::size_t name_end = line.find(':');
    const std::size_t uid_start = line.find(':', name_end + 1) + 1;
    if (name_end == std::string::npos || uid_start == 0) continue;
    if (line.compare(uid_start, line.find(':', uid_start) - uid_start, std::to_string(user)) == 0) {
      return named + " (" + line.substr(0, name_end) + ")";
    }
  }
  return named;
}

// A descriptor closed however its holder's scope is left.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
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

  // A new file was made for this run's user alone, so that nobody could open it while its
  // permissions were still those of another file. One that replaces a file takes that file's
  // owner, group, mode and access ACL, read from the file itself, never through a link put in its
  // place meanwhile; any other takes the mode an ordinary new file in its directory gets, from the
  // umask or the directory's default ACL, which applies to it as to any other.
  void CarryAttributesOf(const std::string& replaced) override {
    if (replaced.empty()) {
      if (Retrying([&] { return fchmod(fd_, OrdinaryMode(DirectoryOf(path_))); }) != 0 &&
          !Refused(errno)) {
        RaiseCannotCarry("permissions", errno);
      }
      return;
    }
    struct stat old;
    if (Retrying([&] { return lstat(replaced.c_str(), &old); }) != 0) {
      RaiseHostError(PathError(errno, replaced, true), replaced, errno);
    }
    if (!S_ISREG(old.st_mode)) {
      RaiseError(kPathFileAccessError, replaced, "it was changed while it was being replaced");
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
          Retrying([&] { return lgetxattr(replaced.c_str(), kAccessAcl, acl.data(), acl.size()); });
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

constexpr const char* kLockName = ".quorlen-lock";

// A directory's lock is a file there, ".quorlen-lock", locked while a run writes in the directory.
// Only those who may make files in the directory may open it, so a mere reader cannot hold a run
// up. It goes with its holder, removed while still locked: a run that then finds the file it
// locked unnamed, or another in its place, was too late and tries again.
class PosixLock : public DirectoryLock {
 public:
  PosixLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixLock() override {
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
  if (Retrying([&] { return fstat(fd, &open_file); }) != 0) {
    RaiseHostError(PathError(errno, path, true), path, errno);
  }
  if (Retrying([&] { return lstat(path.c_str(), &named); }) != 0) {
    if (errno == ENOENT) return false;
    RaiseHostError(PathError(errno, path, true), path, errno);
  }
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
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

std::string Seconds(std::chrono::milliseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Sleeps a moment, unless a break comes first.
void PauseBriefly() {
  timespec wait{0, 20 * 1000 * 1000};
  if (nanosleep(&wait, nullptr) != 0) CheckForInterrupt();
}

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
    // A path that ends in a slash names a directory, whatever is there.
    if (written.back() == '/' && resolved.back() != '/') resolved += '/';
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

  Target Inspect(const std::string& path) override { return Follow(path, true); }

  FileIdentity Identify(const std::string& path) override {
    const Target target = Follow(path, false);
    FileIdentity identity;
    if (target.kind != Kind::kRegular && target.kind != Kind::kMissing) return identity;
    struct stat st;
    if (target.kind == Kind::kRegular &&
        Retrying([&] { return stat(target.path.c_str(), &st); }) == 0) {
      identity.file = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    char directory[PATH_MAX];
    if (realpath(DirectoryOf(target.path).c_str(), directory) != nullptr) {
      identity.name = Join(directory, NameOf(target.path));
      std::transform(identity.name.begin(), identity.name.end(), identity.name.begin(), UpperCase);
    }
    return identity;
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

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    const std::string path = Join(directory, kLockName);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Descriptor lock;
    bool made = false;
    for (;;) {
      if (lock.get() < 0) lock.Reset(OpenLock(path, directory, made));
      if (Retrying([&] { return flock(lock.get(), LOCK_EX | LOCK_NB); }) == 0) {
        if (StillNamed(lock.get(), path, made)) {
          return std::make_unique<PosixLock>(lock.Release(), path);
        }
        lock.Reset();
      } else {
        const int error = errno;
        if (NoLocksHere(error)) return std::make_unique<PosixLock>(lock.Release(), path);
        if (error != EWOULDBLOCK) RaiseHostError(PathError(error, path, true), path, error);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        RaiseError(kPermissionDenied, path,
                   "another run has held this lock of " + directory + " for " + Seconds(patience),
                   "run quorlen again once that run has ended");
      }
      PauseBriefly();
    }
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
        RaiseHostError(PathError(error, directory, true), directory, error);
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
  Target Follow(const std::string& path, bool guarded) {
    Target target{path, Kind::kMissing};
    for (int links = 0; links <= kMaxLinks; ++links) {
      struct stat st;
      if (Retrying([&] { return lstat(target.path.c_str(), &st); }) != 0) {
        if (errno != ENOENT) RaiseHostError(PathError(errno, target.path, true), path, errno);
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

  // As the kernel's protected_symlinks and protected_fifos have it: in a directory that others may
  // write, a link or a FIFO that neither this run's user nor the directory's owner made may have
  // been put there to lead the run anywhere, root's run above all.
  static void RefusePlanted(const std::string& at, const struct stat& st, const char* what,
                            const char* use, const std::string& shown) {
    if (st.st_uid == geteuid()) return;
    struct stat directory;
    if (Retrying([&] { return stat(DirectoryOf(at).c_str(), &directory); }) != 0) {
      RaiseHostError(PathError(errno, at, true), shown, errno);
    }
    if ((directory.st_mode & S_IWOTH) == 0 || st.st_uid == directory.st_uid) return;
    RaiseError(kPathFileAccessError, shown,
               at + " is " + what + " of " + UserNamed(st.st_uid) +
                   " in a directory that others may write",
               std::string("one that neither you nor the directory's owner made is not ") + use);
  }

  // Whether the lock just taken is still of the file its path names. One this run made and
  // cannot look at goes again: no other run can have locked it.
  static bool StillNamed(int fd, const std::string& path, bool made) {
    try {
      return StillNamedBy(fd, path);
    } catch (const RunError&) {
      if (made) Retrying([&] { return unlink(path.c_str()); });
      throw;
    }
  }

  // The directory's lock file, made where it is not there yet (`made` tells); never through a
  // link, and never a FIFO or a device that someone put in its place.
  static int OpenLock(const std::string& path, const std::string& directory, bool& made) {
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
        const int error = errno;
        if (error == ELOOP) {
          RaiseError(kPathFileAccessError, path, "the directory's lock is a symbolic link",
                     "remove it");
        }
        RaiseHostError(PathError(error, directory, true), path, error);
      }
      Descriptor lock(fd);
      struct stat st;
      if (Retrying([&] { return fstat(fd, &st); }) != 0) {
        const int error = errno;
        if (made) unlink(path.c_str());
        RaiseHostError(PathError(error, path, true), path, error);
      }
      if (!S_ISREG(st.st_mode)) {
        RaiseError(kPathFileAccessError, path, "the directory's lock is not a plain file",
                   "remove it");
      }
      if (made) ShareWithWritersOf(fd, directory);
      return lock.Release();
    }
  }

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
  ProcessUmask();
  return std::make_unique<PosixFilePrimitives>();
}

// The host's name and, on Linux, its process namespace: runs in two containers of one host may
// share a folder, and a process number means something only within its namespace.
std::string ThisMachine() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  std::string seen = name;
  char space[64] = {};
  if (readlink("/proc/self/ns/pid", space, sizeof space - 1) > 0) seen += space;
  std::uint32_t hash = 2166136261u;
  for (const char c : seen) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

std::uint64_t ThisProcess() { return static_cast<std::uint64_t>(getpid()); }

bool ProcessRuns(std::uint64_t process) {
  if (process == 0 || process > static_cast<std::uint64_t>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

}  // namespace quorlen
