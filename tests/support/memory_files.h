#ifndef QUORLEN_TESTS_SUPPORT_MEMORY_FILES_H_
#define QUORLEN_TESTS_SUPPORT_MEMORY_FILES_H_

#include <map>
#include <set>
#include <string>

#include "host/file_primitives.h"

namespace quorlen::testing {

// A file system in memory, for the tests where the disk is not the point: regular files and
// directories, paths taken as written (a name without a directory lies in "."), no links, no
// devices and no locks to wait for.
class MemoryFiles : public FilePrimitives {
 public:
  MemoryFiles();

  void Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
  std::string Get(const std::string& path) const;
  void AddDirectory(const std::string& path) { directories_.insert(path); }
  // Every file's path, in order, joined by blanks.
  std::string Listing() const;

  std::string Resolve(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override;
  std::unique_ptr<HostReader> OpenToCopy(const std::string& path) override {
    return OpenForReading(path);
  }
  Target Inspect(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  void CheckWritable(const std::string&, std::chrono::milliseconds) override {}
  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override;
  std::string DirectoryIdentity(const std::string& directory) override { return directory; }
  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override;
  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override;
  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override;
  void Rename(const std::string& from, const std::string& to, bool replacing) override;
  void SyncDirectory(const std::string&) override {}
  bool Remove(const std::string& path) noexcept override {
    files_.erase(path);
    return true;
  }
  void RemoveLeftovers(const std::string& directory, const std::string& prefix) noexcept override;

 private:
  std::string NewName(const std::string& directory, const std::string& prefix);
  void RequireDirectoryOf(const std::string& path);

  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;
  int names_made_ = 0;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_MEMORY_FILES_H_
