/*
 * Passes file operations through to another FilePrimitives, with a virtual hook, Before, run ahead
 * of the announced ones. Because the hook runs first, an override that throws stops the step
 * before the target is touched. Files opened for writing come back wrapped in File, which reports
 * to the same hook, so one override sees directory steps and file steps in a single sequence.
 * Readers and directory locks are returned as the target made them, so what is done with them
 * later is not announced. Only references link the layers: the target must outlive this object,
 * and this object must outlive the files it hands out.
 */
#ifndef QUORLEN_HOST_FORWARDING_FILE_PRIMITIVES_H_
#define QUORLEN_HOST_FORWARDING_FILE_PRIMITIVES_H_

#include <memory>
#include <string>
#include <utility>

#include "host/file_primitives.h"

namespace quorlen {

// Hands every step to other primitives, calling Before first with the step's name, for the files
// it opens too; the steps that only clean up are not announced, since they never fail. A fake that
// watches or fails steps is its Before alone, over the disk or over files in memory.
class ForwardingFilePrimitives : public FilePrimitives {
 public:
  explicit ForwardingFilePrimitives(FilePrimitives& target) : target_(target) {}

  std::string Resolve(const std::string& path) override {
    Before("Resolve");
    return target_.Resolve(path);
  }
  bool Exists(const std::string& path) override {
    Before("Exists");
    return target_.Exists(path);
  }
  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override {
    Before("OpenForReading");
    return target_.OpenForReading(path);
  }
  std::unique_ptr<HostReader> OpenToCopy(const std::string& path) override {
    Before("OpenToCopy");
    return target_.OpenToCopy(path);
  }
  Target Inspect(const std::string& path) override {
    Before("Inspect");
    return target_.Inspect(path);
  }
  FileIdentity Identify(const std::string& path) override {
    Before("Identify");
    return target_.Identify(path);
  }
  void CheckWritable(const std::string& path, std::chrono::milliseconds patience) override {
    Before("CheckWritable");
    target_.CheckWritable(path, patience);
  }
  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    Before("OpenInPlace");
    // The target opens the file before the wrapper is built, so an exception from the open leaves
    // no File behind.
    return std::make_unique<File>(*this, target_.OpenInPlace(path));
  }
  std::string DirectoryIdentity(const std::string& directory) override {
    Before("DirectoryIdentity");
    return target_.DirectoryIdentity(directory);
  }
  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    Before("LockDirectory");
    return target_.LockDirectory(directory, patience);
  }
  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    Before("CreateTemporary");
    // The target sets path through the reference; when Before throws, path keeps the caller's
    // value.
    return std::make_unique<File>(*this, target_.CreateTemporary(directory, prefix, path));
  }
  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    Before("LinkBackup");
    return target_.LinkBackup(path, directory, prefix, backup);
  }
  void Rename(const std::string& from, const std::string& to, bool replacing) override {
    Before("Rename");
    target_.Rename(from, to, replacing);
  }
  void SyncDirectory(const std::string& directory) override {
    Before("SyncDirectory");
    target_.SyncDirectory(directory);
  }
  // Being noexcept, this could not let an exception out of Before: a throwing hook would end the
  // process through std::terminate.
  bool Remove(const std::string& path) noexcept override { return target_.Remove(path); }
  void RemoveLeftovers(const std::string& directory, const std::string& prefix) noexcept override {
    target_.RemoveLeftovers(directory, prefix);
  }

 protected:
  // Called before each step with its name ("Rename", and "Write" for a file's own steps).
  virtual void Before(const char* /*step*/) {}

 private:
  class File : public HostFile {
   public:
    File(ForwardingFilePrimitives& owner, std::unique_ptr<HostFile> target)
        : owner_(owner), target_(std::move(target)) {}
    void Write(const char* data, std::size_t size) override {
      // A nested class may call the protected hook of its owner, and the virtual call reaches the
      // derived override.
      owner_.Before("Write");
      target_->Write(data, size);
    }
    // Not announced, so a hook that counts or fails syncs meets only the later Sync.
    void BeginSync() override { target_->BeginSync(); }
    void Sync() override {
      owner_.Before("Sync");
      target_->Sync();
    }
    void Close() override {
      owner_.Before("Close");
      target_->Close();
    }
    void CarryAttributesOf(const std::string& replaced) override {
      // The announced name lacks the method's "Of"; a hook comparing names must match
      // "CarryAttributes".
      owner_.Before("CarryAttributes");
      target_->CarryAttributesOf(replaced);
    }

   private:
    ForwardingFilePrimitives& owner_;
    // Owned here, so destroying the wrapper without calling Close destroys the target's file with
    // no "Close" announced.
    std::unique_ptr<HostFile> target_;
  };

  FilePrimitives& target_;
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_FORWARDING_FILE_PRIMITIVES_H_
