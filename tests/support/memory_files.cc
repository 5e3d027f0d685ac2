/*
 * Keeps a file system in two containers: a map from path to bytes and a set of directory names.
 * Readers work on a copy of a file's bytes, while writers append straight into the map, so the
 * MemoryFiles object must outlive its writers and each write shows at once, with nothing left for
 * Sync or Close to do. Temporaries and backups get their names from one counter; Rename then moves
 * an entry to its final path, and RemoveLeftovers finds strays by the same name prefix.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "base/run_error.h"

namespace quorlen::testing {

namespace {

// "out/BULL.TXT" gives "out", and "BULL.TXT" gives ".", the directory that the constructor enters.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

class MemoryReader : public HostReader {
 public:
  explicit MemoryReader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // next_ never passes the size, so the subtraction cannot wrap; at the end the count is 0.
    const std::size_t count = std::min(size, bytes_.size() - next_);
    std::memcpy(buffer, bytes_.data() + next_, count);
    next_ += count;
    return count;
  }
  std::int64_t SizeForReadingAt() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override {
    // An offset past the end is cut to the size and reads 0 bytes. next_ stays as it was, so these
    // reads do not disturb Read.
    const std::size_t from = std::min(bytes_.size(), static_cast<std::size_t>(offset));
    const std::size_t count = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, count);
    return count;
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

class MemoryFile : public HostFile {
 public:
  MemoryFile(std::map<std::string, std::string>& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  // The entry is looked up by path at each write, so writing must end before the rename: a later
  // write would start a new file under the old path.
  void Write(const char* data, std::size_t size) override { files_[path_].append(data, size); }
  void Sync() override {}
  void Close() override {}
  void CarryAttributesOf(const std::string&) override {}

 private:
  std::map<std::string, std::string>& files_;
  std::string path_;
};

}  // namespace

MemoryFiles::MemoryFiles() { directories_.insert("."); }

std::string MemoryFiles::Get(const std::string& path) const {
  const auto found = files_.find(path);
  // A missing file and an empty one look alike here; Exists tells them apart.
  return found == files_.end() ? std::string() : found->second;
}

std::string MemoryFiles::Listing() const {
  std::string listing;
  for (const auto& [path, bytes] : files_) listing += (listing.empty() ? "" : " ") + path;
  return listing;
}

// The other methods do not call this, and DirectoryOf splits at '/' only, so a path with
// backslashes must be resolved first.
std::string MemoryFiles::Resolve(const std::string& path) {
  std::string resolved = path;
  std::replace(resolved.begin(), resolved.end(), '\\', '/');
  return resolved;
}

bool MemoryFiles::Exists(const std::string& path) {
  return files_.count(path) > 0 || directories_.count(path) > 0;
}

// Just the immediate parent is looked up: "a/b/x" needs "a/b" to have been added, and "a" alone
// does not do.
void MemoryFiles::RequireDirectoryOf(const std::string& path) {
  if (directories_.count(DirectoryOf(path)) == 0) {
    RaiseError(kPathNotFound, path, "No such file or directory");
  }
}

std::unique_ptr<HostReader> MemoryFiles::OpenForReading(const std::string& path) {
  // The order of the checks gives a directory, a missing directory and a missing file each its own
  // error number.
  if (directories_.count(path) > 0) RaiseError(kPathFileAccessError, path, "Is a directory");
  RequireDirectoryOf(path);
  const auto found = files_.find(path);
  if (found == files_.end()) RaiseError(kFileNotFound, path, "No such file or directory");
  return std::make_unique<MemoryReader>(found->second);
}

FilePrimitives::Target MemoryFiles::Inspect(const std::string& path) {
  if (directories_.count(path) > 0) return {path, Kind::kDirectory};
  if (files_.count(path) > 0) return {path, Kind::kRegular};
  // A file counts as missing only where its directory exists; otherwise this raises kPathNotFound.
  RequireDirectoryOf(path);
  return {path, Kind::kMissing};
}

// Paths are taken as written, and names without regard to case, as the replace takes them.
FileIdentity MemoryFiles::Identify(const std::string& path) {
  FileIdentity identity;
  // Only an existing file gets a file identity, so "bull.txt" and "BULL.TXT" can differ in file
  // yet share a name. A directory gets neither.
  if (files_.count(path) > 0) identity.file = path;
  if (directories_.count(path) == 0) {
    identity.name = path;
    std::transform(identity.name.begin(), identity.name.end(), identity.name.begin(), UpperCase);
  }
  return identity;
}

std::unique_ptr<HostFile> MemoryFiles::OpenInPlace(const std::string& path) {
  RaiseError(kDeviceIoError, path, "no devices in memory");
}

std::unique_ptr<DirectoryLock> MemoryFiles::LockDirectory(const std::string&,
                                                          std::chrono::milliseconds) {
  return std::make_unique<DirectoryLock>();
}

std::string MemoryFiles::NewName(const std::string& directory, const std::string& prefix) {
  char suffix[8];
  // The remainder keeps the suffix to six digits, which fit the buffer with their terminator: the
  // first name for prefix "Q" in "out" is "out/Q000001".
  std::snprintf(suffix, sizeof suffix, "%06d", ++names_made_ % 1000000);
  return (directory == "." ? "" : directory + "/") + prefix + suffix;
}

std::unique_ptr<HostFile> MemoryFiles::CreateTemporary(const std::string& directory,
                                                       const std::string& prefix,
                                                       std::string& path) {
  path = NewName(directory, prefix);
  // The subscript alone enters an empty file, so it exists before the first write.
  files_[path];
  return std::make_unique<MemoryFile>(files_, path);
}

bool MemoryFiles::LinkBackup(const std::string& path, const std::string& directory,
                             const std::string& prefix, std::string& backup) {
  backup = NewName(directory, prefix);
  // A copy stands in for the link, so the backup keeps the old bytes when the path is replaced.
  files_[backup] = files_[path];
  return true;
}

void MemoryFiles::Rename(const std::string& from, const std::string& to, bool replacing) {
  // Checked before anything moves, so a refused rename leaves both files as they were.
  if (!replacing && files_.count(to) != 0) RaiseFileAppeared(to);
  files_[to] = std::move(files_[from]);
  files_.erase(from);
}

// Nothing else writes here: whatever begins with the prefix was left.
void MemoryFiles::RemoveLeftovers(const std::string& directory,
                                  const std::string& prefix) noexcept {
  // Must be put together as NewName does it, or temporaries and backups would not match.
  const std::string start = (directory == "." ? "" : directory + "/") + prefix;
  std::erase_if(files_, [&](const auto& entry) { return entry.first.starts_with(start); });
}

}  // namespace quorlen::testing
