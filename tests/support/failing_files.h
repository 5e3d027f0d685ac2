#ifndef QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_
#define QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_

#include <memory>
#include <string>

#include "runtime/file_primitives.h"
#include "runtime/run_error.h"
#include "support/fake_host.h"

namespace quorlen::testing {

inline constexpr int kInjected = kDeviceIoError;

// The host's primitives, with the n-th call failing as a device fault would; the failed call is
// written down.
class FailingFiles : public FilePrimitives {
 public:
  explicit FailingFiles(int fail_at) : fail_at_(fail_at) {}

  std::string Resolve(const std::string& path) override {
    Call("Resolve");
    return real_.Resolve(path);
  }
  bool Exists(const std::string& path) override {
    Call("Exists");
    return real_.Exists(path);
  }
  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override {
    Call("OpenForReading");
    return real_.OpenForReading(path);
  }
  Target Inspect(const std::string& path) override {
    Call("Inspect");
    return real_.Inspect(path);
  }
  void CheckWritable(const std::string& path) override {
    Call("CheckWritable");
    real_.CheckWritable(path);
  }
  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    Call("OpenInPlace");
    return std::make_unique<File>(*this, real_.OpenInPlace(path));
  }
  std::string DirectoryIdentity(const std::string& directory) override {
    Call("DirectoryIdentity");
    return real_.DirectoryIdentity(directory);
  }
  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory) override {
    Call("LockDirectory");
    return real_.LockDirectory(directory);
  }
  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    Call("CreateTemporary");
    return std::make_unique<File>(*this, real_.CreateTemporary(directory, prefix, path));
  }
  void CarryAttributes(const std::string& replaced, const std::string& path,
                       HostFile& file) override {
    Call("CarryAttributes");
    real_.CarryAttributes(replaced, path, *static_cast<File&>(file).real);
  }
  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    Call("LinkBackup");
    return real_.LinkBackup(path, directory, prefix, backup);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Call("Rename");
    real_.Rename(from, to);
  }
  void SyncDirectory(const std::string& directory) override {
    Call("SyncDirectory");
    real_.SyncDirectory(directory);
  }
  void Remove(const std::string& path) noexcept override { real_.Remove(path); }
  void RemoveWithPrefix(const std::string& directory, const std::string& prefix) noexcept override {
    real_.RemoveWithPrefix(directory, prefix);
  }

  int calls() const { return calls_; }
  const std::string& failed() const { return failed_; }

 private:
  struct File : HostFile {
    File(FailingFiles& owner, std::unique_ptr<HostFile> file)
        : files(owner), real(std::move(file)) {}
    void Write(const char* data, std::size_t size) override {
      files.Call("Write");
      real->Write(data, size);
    }
    void Sync() override {
      files.Call("Sync");
      real->Sync();
    }
    void Close() override {
      files.Call("Close");
      real->Close();
    }
    FailingFiles& files;
    std::unique_ptr<HostFile> real;
  };

  void Call(const char* name) {
    if (++calls_ == fail_at_) {
      failed_ = name;
      RaiseError(kInjected, "injected", name);
    }
  }

  FilePrimitives& real_ = DiskFiles();
  int fail_at_;
  int calls_ = 0;
  std::string failed_;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_
