#ifndef QUORLEN_HOST_FILE_PRIMITIVES_H_
#define QUORLEN_HOST_FILE_PRIMITIVES_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorlen {

#if defined(_WIN32)
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The directory part of a host path ("." where it has none) and its name.
inline std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

inline std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file open for reading from its first byte.
class HostReader {
 public:
  virtual ~HostReader() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // The size of a file that can be read at any offset (a regular file), or -1 for one that can
  // only be read in turn (a pipe, a FIFO, a device).
  virtual std::int64_t SizeForReadingAt() { return -1; }
  // Up to `size` bytes from `offset` on, without moving where Read goes on; 0 at the end. Several
  // threads may read at once.
  virtual std::size_t ReadAt(char* /*buffer*/, std::size_t /*size*/, std::int64_t /*offset*/) {
    return 0;
  }
};

// A file open for writing.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // All the bytes, or an error: a short write is a full disk.
  virtual void Write(const char* data, std::size_t size) = 0;
  // Begins putting what was written on the disk, and returns at once, where the system can: the
  // disk writes it while the run goes on, and the Sync that follows finds less left to do.
  virtual void BeginSync() {}
  // Puts what was written on the disk.
  virtual void Sync() = 0;
  virtual void Close() = 0;
  // Gives this new file what the file it replaces had (permissions, owner, group, access list), or
  // what an ordinary new file in its directory gets when `replaced` is empty.
  virtual void CarryAttributesOf(const std::string& replaced) = 0;
};

// What tells one file from every other, however a path spells it: the file itself where it
// exists, and its directory and name without regard to case, as a file system without case has
// them (and FAT through FUSE, which numbers a file anew for each spelling of its path). Two paths
// name one file where either is the same.
struct FileIdentity {
  std::string file;  // the file's device and number, links followed; empty where there is none
  std::string name;  // the directory, links followed, and the name, upper-cased
  bool Same(const FileIdentity& other) const {
    return (!file.empty() && file == other.file) || (!name.empty() && name == other.name);
  }
};

// Held while a run writes the files of one directory; released when it goes.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

// The error of a file the run believed new, which something else put at `path` before the run
// could put its own there.
[[noreturn]] void RaiseFileAppeared(const std::string& path);

// The error of a file that is there, where looking at it failed: never taken for one not there.
[[noreturn]] void RaiseLookFailed(const std::string& path);

// The error of a lock of `directory`, the file `lock`, that another has held for all of
// `patience`.
[[noreturn]] void RaiseLockHeldTooLong(const std::string& lock, const std::string& directory,
                                       std::chrono::milliseconds patience);

// The host's file system as the small steps that reading a file and replacing one when it is
// complete are made of. Every step raises the run-time error that the host's reason maps onto,
// with that reason as its text; the steps that only clean up never fail. Paths are host paths
// (see Resolve), but for Resolve and Exists, which take them as written.
class FilePrimitives {
 public:
  enum class Kind { kMissing, kRegular, kDirectory, kOther };
  // What a path finally names once symbolic links are followed.
  struct Target {
    std::string path;
    Kind kind = Kind::kMissing;
  };

  virtual ~FilePrimitives() = default;

  // The host file a path names: backslashes as separators and, where the path as written does not
  // exist, each component matched to its directory's entries regardless of case.
  virtual std::string Resolve(const std::string& path) = 0;
  // Whether a file exists at the path exactly as written.
  virtual bool Exists(const std::string& path) = 0;

  virtual std::unique_ptr<HostReader> OpenForReading(const std::string& path) = 0;
  // The regular file at a path that Inspect gave, for a copy of it: the file itself, never
  // through a link put in its place since, and refused where a neighbour could have planted it.
  virtual std::unique_ptr<HostReader> OpenToCopy(const std::string& path) = 0;

  // Follows symbolic links; a missing target in a directory that exists is kMissing, where two
  // looks of different kinds agree. What a run writes is refused where a neighbour could have
  // planted it: in a directory that another user may write, a symbolic link, a FIFO or a device at
  // any component of the path, owned by neither this run's user nor the directory's owner; and in
  // such a directory with the sticky bit, a directory or the regular file at the end so owned.
  virtual Target Inspect(const std::string& path) = 0;
  // A regular file, or one not there yet; empty for what cannot be replaced (a device, a FIFO, a
  // directory).
  virtual FileIdentity Identify(const std::string& path) = 0;
  // Whether an existing file may be written by this run, as the open for writing would find; one
  // of another user's says whose it is. Where another program holds the file open so that it
  // cannot be replaced (Windows), waits for `patience` at most.
  virtual void CheckWritable(const std::string& path, std::chrono::milliseconds patience) = 0;
  // A device, a FIFO or a socket is written where it is.
  virtual std::unique_ptr<HostFile> OpenInPlace(const std::string& path) = 0;

  // What tells one directory from every other, however its path is written.
  virtual std::string DirectoryIdentity(const std::string& directory) = 0;
  // Waits while another run holds the directory's lock, for `patience` at most. Only a user who
  // may make files in the directory can hold its lock. Where the file system has no locks, the
  // lock holds nothing.
  virtual std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                                       std::chrono::milliseconds patience) = 0;
  // A new empty file in the directory whose name begins with `prefix`; its path goes to `path`.
  // Nobody but this run's user may open it until CarryAttributesOf gives it its permissions.
  virtual std::unique_ptr<HostFile> CreateTemporary(const std::string& directory,
                                                    const std::string& prefix,
                                                    std::string& path) = 0;
  // A second name for the file, beginning with `prefix`, in its directory; false where the file
  // system has no such names.
  virtual bool LinkBackup(const std::string& path, const std::string& directory,
                          const std::string& prefix, std::string& backup) = 0;
  // Moves `from` over `to` in one step: `to` names the old file or the new one, never neither.
  // Where `replacing` is false, `to` was not there when the run looked, and is never replaced:
  // a file made there since, or one that a failing look missed, stays, and the move fails with
  // error 58.
  virtual void Rename(const std::string& from, const std::string& to, bool replacing) = 0;
  // Puts the directory's entries on the disk.
  virtual void SyncDirectory(const std::string& directory) = 0;

  // Cleaning up never fails; it says whether the file went.
  virtual bool Remove(const std::string& path) noexcept = 0;
  // Removes the directory's temporary files (TemporaryName) for the prefix that dead runs left
  // (IsLeftover), never one that a run still going is making.
  virtual void RemoveLeftovers(const std::string& directory,
                               const std::string& prefix) noexcept = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_FILE_PRIMITIVES_H_
