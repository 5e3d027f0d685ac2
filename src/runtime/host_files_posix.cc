// POSIX realisation of the host file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "runtime/host_files.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace quorlen {

namespace {

// lstat looks at the name itself, so a symbolic link that points nowhere still counts as existing
// and HostPath keeps its spelling.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Unlike Exists, this follows links: a link to a directory passes as one.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty directory stands for the current one and adds no "./", which lets HostPath build a
// relative path from an empty start.
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// A bare name gives "." and "/a" gives "/", so the result can always be opened as a directory.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folds ASCII letters only; other bytes must match exactly. The NUL test inside the loop keeps a
// shorter `b` from being read past its end, and the last line turns down a longer one.
bool SameIgnoringCase(const std::string& a, const char* b) {
  const std::size_t size = a.size();
  for (std::size_t i = 0; i < size; ++i) {
    if (b[i] == '\0') return false;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return b[size] == '\0';
}

// The entry of `directory` that equals `name` regardless of case; the first in byte order
// when several do, so that the choice does not depend on the directory's order.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  // A directory that cannot be read counts as one without a match, so HostPath goes on with the
  // name as written.
  if (dir == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(name, entry->d_name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// Repeated, leading and trailing slashes yield no empty parts: "/a//b/" gives "a" and "b". The
// caller must remember whether the path was absolute.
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

// Where a symbolic link at `path` finally points; the path itself when it is no link.
std::string FollowLinks(std::string path) {
  // The bound ends a cycle of links; the path reached by then is returned.
  for (int depth = 0; depth < 40; ++depth) {
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
    // Fails for a plain file and for a missing one alike, so a link to a file not made yet
    // resolves to the name that file will have.
    if (size < 0) return path;
    const std::string link(target, static_cast<std::size_t>(size));
    // A relative link counts from the directory that holds it: "/a/b" pointing to "c" gives
    // "/a/c".
    path = link.front() == '/' ? link : Join(DirectoryOf(path), link);
  }
  return path;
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

// Serves the failures of access, mkstemp and rename as well as those of open.
int OpenError(int error, const std::string& path, bool for_writing) {
  switch (error) {
    case ENOENT:
      // A reader hears "file not found" only when the directory is there and the name alone is
      // missing.
      return (for_writing || !IsDirectory(DirectoryOf(path))) ? kPathNotFound : kFileNotFound;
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

// EIO is a device fault here, though the same reason from a read or an open becomes a device I/O
// error through DeviceError.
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

// The host's own reason goes with the error number, so that the diagnostic says why.
[[noreturn]] void RaiseHostError(int number, const std::string& subject, int error) {
  RaiseError(number, subject, std::strerror(error));
}

// umask can be read only by setting it, hence the second call that puts it back. A mask of 022
// gives 0644.
mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

class PosixReader : public HostReader {
 public:
  PosixReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReader() override { close(fd_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) {
        RaiseHostError(errno == EISDIR ? kPathFileAccessError : DeviceError(errno), path_, errno);
      }
      // A log on a slow device or a pipe must not keep a break waiting.
      CheckForInterrupt();
    }
  }

 private:
  int fd_;
  std::string path_;
};

// Owns the descriptor and the temporary file until Commit or Abandon. `fd_` and `temporary_`
// record what is still to be cleaned up, so the destructor can call Abandon whatever happened
// before, even after a Commit that failed halfway.
class PosixWriter : public HostWriter {
 public:
  PosixWriter(int fd, std::string temporary, std::string target)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~PosixWriter() override { Abandon(); }

  void Write(const char* data, std::size_t size) override {
    // write may take fewer bytes than asked, so the rest is offered again until none is left.
    while (size > 0) {
      const ssize_t put = write(fd_, data, size);
      if (put < 0 && errno == EINTR) continue;
      // A write that takes nothing sets no errno, and trying again could loop for ever; it is
      // reported as a full disk.
      if (put == 0) RaiseHostError(kDiskFull, target_, ENOSPC);
      if (put < 0) RaiseHostError(WriteError(errno), target_, errno);
      data += put;
      size -= static_cast<std::size_t>(put);
    }
  }

  void Commit() override {
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (fsync(fd_) != 0) RaiseHostError(WriteError(errno), target_, errno);
    const int fd = fd_;
    // Cleared before close, so that Abandon does not close the same number again if close reports
    // an error.
    fd_ = -1;
    if (close(fd) != 0) RaiseHostError(WriteError(errno), target_, errno);
    // On failure `temporary_` is still set, so Abandon removes the new file and the old target
    // stays.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
      RaiseHostError(OpenError(errno, target_, true), target_, errno);
    }
    // The temporary name is gone now; clearing it leaves Abandon nothing to unlink.
    temporary_.clear();
    SyncDirectory(DirectoryOf(target_));
  }

  void Abandon() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
  }

 private:
  // The rename is durable only once the directory itself is on the disk.
  static void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here are not raised: the target has already been replaced, and an error would
    // suggest that it had not.
    if (fd < 0) return;
    fsync(fd);
    close(fd);
  }

  int fd_;
  std::string temporary_;
  std::string target_;
};

}  // namespace

std::string HostPath(const std::string& path) {
  std::string written = path;
  std::replace(written.begin(), written.end(), '\\', '/');
  if (written.empty() || Exists(written)) return written;
  std::string resolved = written.front() == '/' ? "/" : "";
  // Turns false at the first component without a match; nothing can exist below it, so the rest is
  // appended as written. With only "logs" present, "Logs\NEW.TXT" becomes "logs/NEW.TXT".
  bool lookup = true;
  for (const std::string& part : Components(written)) {
    const std::string exact = Join(resolved, part);
    if (lookup && !Exists(exact)) {
      const std::string found = FindIgnoringCase(resolved, part);
      lookup = !found.empty();
      resolved = lookup ? Join(resolved, found) : exact;
    } else {
      resolved = exact;
    }
  }
  return resolved;
}

bool HostFileExists(const std::string& path) {
  std::string written = path;
  std::replace(written.begin(), written.end(), '\\', '/');
  return !written.empty() && Exists(written);
}

std::unique_ptr<HostReader> OpenHostReader(const std::string& path) {
  const std::string host = HostPath(path);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseHostError(OpenError(errno, host, false), path, errno);
  struct stat st;
  // Opening a directory read-only succeeds, so it is turned away here. No reader owns the
  // descriptor yet, which is why it is closed by hand.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    RaiseHostError(kPathFileAccessError, path, EISDIR);
  }
  return std::make_unique<PosixReader>(fd, path);
}

std::unique_ptr<HostWriter> OpenHostWriter(const std::string& path) {
  // Links are followed first because rename would replace the link itself instead of the file it
  // points to.
  const std::string target = FollowLinks(HostPath(path));
  const std::string directory = DirectoryOf(target);
  if (!IsDirectory(directory)) RaiseHostError(kPathNotFound, path, ENOENT);
  struct stat existing;
  const bool replacing = stat(target.c_str(), &existing) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) RaiseHostError(kPathFileAccessError, path, EISDIR);
  // rename asks for write permission on the directory, not on the old file; without this test a
  // read-only file would be replaced.
  if (replacing && access(target.c_str(), W_OK) != 0)
    RaiseHostError(OpenError(errno, target, true), path, errno);
  // Made in the target's own directory, since rename cannot cross file systems. mkstemp fills in
  // the X's in place, so the string then holds the real name.
  std::string temporary = Join(directory, "." + NameOf(target) + ".quorlen-XXXXXX");
  const int fd = mkstemp(temporary.data());
  if (fd < 0) RaiseHostError(OpenError(errno, target, true), path, errno);
  // A temporary file starts as 0600; the BBS may read the bulletin under another account.
  fchmod(fd, replacing ? (existing.st_mode & 07777) : CreationMode());
  // An ordinary account usually may not give a file away, so a refusal raises nothing and the new
  // file keeps the run's own owner.
  if (replacing && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    fchmod(fd, existing.st_mode & 0777);  // without the owner, set-id bits must not stay
  }
  return std::make_unique<PosixWriter>(fd, std::move(temporary), target);
}

}  // namespace quorlen
