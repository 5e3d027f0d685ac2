#include "host/posix/file_primitives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/posix/attributes.h"
#include "host/posix/directory_lock.h"
#include "host/posix/errors.h"
#include "host/posix/held_directories.h"
#include "host/posix/path_lookup.h"
#include "host/posix/system_calls.h"
#include "host/posix/users.h"
#include "host/temporary_name.h"

namespace quorlen {

namespace {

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
  PosixFile(int fd, std::string path, std::shared_ptr<const HeldDirectory> directory)
      : fd_(fd), path_(std::move(path)), directory_(std::move(directory)) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  void Write(const char* data, std::size_t size) override {
    if (!WriteAll(fd_, data, size, true)) RaiseWriteError(path_);
  }

  // Only asks: a failure of the writing it begins is Sync's to tell.
  void BeginSync() override {
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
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
    GiveAttributes(fd_, *directory_, path_, replaced.empty() ? std::string() : NameOf(replaced));
  }

 private:
  int fd_;
  std::string path_;
  std::shared_ptr<const HeldDirectory> directory_;  // that holds it, and the file it replaces
};

// DOS's backslashes as the directory separators they stand for.
std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A file as its device and inode know it, whatever names it has.
std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

FilePrimitives::Kind KindOf(const Walked& walked) {
  if (!walked.exists) return FilePrimitives::Kind::kMissing;
  if (S_ISREG(walked.st.st_mode)) return FilePrimitives::Kind::kRegular;
  if (S_ISDIR(walked.st.st_mode)) return FilePrimitives::Kind::kDirectory;
  return FilePrimitives::Kind::kOther;
}

// A move that failed. The directories are held open, so a file that is not there is the file
// moved: a run's new file that vanished before it was put in place, as runs at once on a file
// system without locks (some network shares, FAT through FUSE) may remove each other's.
[[noreturn]] void RaiseRenameError(const std::string& to) {
  if (errno == ENOENT) {
    RaiseError(kDeviceIoError, to,
               "the new file made beside it vanished before it was put in place",
               "another run may have removed it where the file system keeps no locks; run "
               "quorlen again");
  }
  RaisePathError(to, true);
}

// The step's directory, held, and the name there: every later step on a file goes through the
// directory the run looked at.
struct InDirectory {
  std::shared_ptr<const HeldDirectory> held;
  std::string name;
};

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

  // The old file itself, never through a link put in its place, judged by what was opened.
  std::unique_ptr<HostReader> OpenToCopy(const std::string& path) override {
    const InDirectory at = In(path);
    Descriptor fd(RetryingUnlessInterrupted([&] {
      return openat(at.held->fd.get(), at.name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    if (fd.get() < 0) RaisePathError(path, false);
    struct stat st;
    if (Retrying([&] { return fstat(fd.get(), &st); }) != 0) RaisePathError(path, false);
    if (!S_ISREG(st.st_mode)) {
      RaiseError(kPathFileAccessError, path, "it was changed while it was being replaced",
                 "run quorlen again");
    }
    RefusePlanted(*at.held, st, path, "copied", path);
    return std::make_unique<PosixReader>(fd.Release(), path);
  }

  Target Inspect(const std::string& path) override {
    const Walked walked = directories_.Walk(path, true);
    return {walked.path, KindOf(walked)};
  }

  FileIdentity Identify(const std::string& path) override {
    const Walked walked = directories_.Walk(path, false);
    FileIdentity identity;
    const Kind kind = KindOf(walked);
    if (kind != Kind::kRegular && kind != Kind::kMissing) return identity;
    if (kind == Kind::kRegular) identity.file = IdentityOf(walked.st);
    if (const std::string& directory = walked.directory->RealPath(); !directory.empty()) {
      identity.name = Join(directory, walked.name);
      std::transform(identity.name.begin(), identity.name.end(), identity.name.begin(), UpperCase);
    }
    return identity;
  }

  void CheckWritable(const std::string& path, std::chrono::milliseconds) override {
    const InDirectory at = In(path);
    if (Retrying([&] { return faccessat(at.held->fd.get(), at.name.c_str(), W_OK, 0); }) == 0) {
      return;
    }
    const int error = errno;
    struct stat st;
    if (error == EACCES && Retrying([&] {
                             return fstatat(at.held->fd.get(), at.name.c_str(), &st,
                                            AT_SYMLINK_NOFOLLOW);
                           }) == 0) {
      RaiseError(PathError(error, path, true), path, std::strerror(error), OwnerHint(st.st_uid));
    }
    RaisePathError(path, true, error);
  }

  // Opened without waiting: a FIFO that no program reads would keep the night's run waiting for
  // ever, so it is an error at once. Judged by what was opened; written as any file is once open.
  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    const InDirectory at = In(path);
    Descriptor fd(RetryingUnlessInterrupted([&] {
      return openat(at.held->fd.get(), at.name.c_str(),
                    O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    }));
    if (fd.get() < 0 && errno == ENXIO) {
      RaiseError(kDiskNotReady, path, "no program reads this FIFO",
                 "start the program that reads it first");
    }
    if (fd.get() < 0) RaisePathError(path, true);
    struct stat st;
    if (Retrying([&] { return fstat(fd.get(), &st); }) != 0) RaisePathError(path, true);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
      RaiseError(kPathFileAccessError, path, "it was changed while it was being written",
                 "run quorlen again");
    }
    RefusePlanted(*at.held, st, path, "written", path);
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      RaisePathError(path, true);
    }
    return std::make_unique<PosixFile>(fd.Release(), path, at.held);
  }

  std::string DirectoryIdentity(const std::string& directory) override {
    return IdentityOf(directories_.Hold(directory)->st);
  }

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    return LockDirectoryOf(directories_.Hold(directory), patience);
  }

  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    const std::shared_ptr<const HeldDirectory> held = directories_.Hold(directory);
    for (;;) {
      const std::string name = TemporaryName(prefix);
      path = Join(directory, name);
      const int fd = Retrying([&] {
        return openat(held->fd.get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      });
      if (fd >= 0) return std::make_unique<PosixFile>(fd, path, held);
      if (errno != EEXIST) {
        const int error = errno;
        path.clear();
        RaisePathError(directory, true, error);
      }
    }
  }

  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    const InDirectory from = In(path);
    const std::shared_ptr<const HeldDirectory> to = directories_.Hold(directory);
    // A file that another run replaces at that moment has no names left to link to, and the
    // kernel says ENOENT while its path already names the new one: a second try finds that.
    int vanished = 0;
    for (;;) {
      const std::string name = TemporaryName(prefix);
      backup = Join(directory, name);
      if (Retrying([&] {
            return linkat(from.held->fd.get(), from.name.c_str(), to->fd.get(), name.c_str(), 0);
          }) == 0) {
        return true;
      }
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
    const InDirectory old_name = In(from), new_name = In(to);
    const int from_fd = old_name.held->fd.get(), to_fd = new_name.held->fd.get();
    const char* const from_name = old_name.name.c_str();
    const char* const to_name = new_name.name.c_str();
    if (replacing) {
      if (Retrying([&] { return renameat(from_fd, from_name, to_fd, to_name); }) != 0) {
        RaiseRenameError(to);
      }
      return;
    }
    // A new file goes where nothing stands, in one step that never replaces what does:
    // renameat2's RENAME_NOREPLACE; where the file system lacks it, a second name made and the
    // first removed; where it lacks that too (FAT), a look just before the move.
#if defined(RENAME_NOREPLACE)
    if (Retrying([&] { return renameat2(from_fd, from_name, to_fd, to_name, RENAME_NOREPLACE); }) ==
        0) {
      return;
    }
    if (errno == EEXIST) RaiseFileAppeared(to);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) RaiseRenameError(to);
#endif
    if (Retrying([&] { return linkat(from_fd, from_name, to_fd, to_name, 0); }) == 0) {
      Retrying([&] { return unlinkat(from_fd, from_name, 0); });
      return;
    }
    if (errno == EEXIST) RaiseFileAppeared(to);
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != ENOSYS) {
      RaisePathError(to, true);
    }
    struct stat st;
    if (Retrying([&] { return fstatat(to_fd, to_name, &st, AT_SYMLINK_NOFOLLOW); }) == 0) {
      RaiseFileAppeared(to);
    }
    if (errno != ENOENT) RaisePathError(to, true);
    if (Retrying([&] { return renameat(from_fd, from_name, to_fd, to_name); }) != 0) {
      RaiseRenameError(to);
    }
  }

  void SyncDirectory(const std::string& directory) override {
    const std::shared_ptr<const HeldDirectory> held = directories_.Hold(directory);
    const int fd =
        Retrying([&] { return openat(held->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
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
    const std::shared_ptr<const HeldDirectory> held = directories_.Held(path);
    const int removed =
        held ? Retrying([&] { return unlinkat(held->fd.get(), NameOf(path).c_str(), 0); })
             : Retrying([&] { return unlink(path.c_str()); });
    return removed == 0 || errno == ENOENT;
  }

  void RemoveLeftovers(const std::string& directory, const std::string& prefix) noexcept override {
    try {
      const std::shared_ptr<const HeldDirectory> held = directories_.Hold(directory);
      const int fd =
          Retrying([&] { return openat(held->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
      if (fd < 0) return;
      // Closed however the sweep ends, memory running out in it too.
      const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(fd), closedir);
      if (listing == nullptr) {
        close(fd);
        return;
      }
      std::vector<std::string> names;
      while (const dirent* entry = readdir(listing.get())) names.emplace_back(entry->d_name);
      for (const std::string& name : names) {
        if (!IsTemporaryName(name, prefix)) continue;
        struct stat st;
        if (Retrying([&] { return fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0) {
          continue;
        }
        // A file's change time is when it was made or last written, or linked for a backup.
        if (IsLeftover(name, static_cast<std::int64_t>(time(nullptr) - st.st_ctime))) {
          Retrying([&] { return unlinkat(fd, name.c_str(), 0); });
        }
      }
    } catch (...) {
    }
  }

 private:
  InDirectory In(const std::string& path) {
    return {directories_.Hold(DirectoryOf(path)), NameOf(path)};
  }

  HeldDirectories directories_;
};

}  // namespace

std::unique_ptr<FilePrimitives> MakePosixFilePrimitives() {
  ProcessUmask();
  return std::make_unique<PosixFilePrimitives>();
}

}  // namespace quorlen
