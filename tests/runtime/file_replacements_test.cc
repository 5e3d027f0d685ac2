// The replace, step by step: every call to the host's file primitives fails in turn, and each
// failure must be reported while both old files stay as they were.
#include "runtime/file_replacements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/run_error.h"
#include "runtime/text_file.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr int kInjected = kDeviceIoError;

// The host's primitives, with the n-th call of a run failing; the calls are written down.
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

  FilePrimitives& real_ = HostFilePrimitives();
  int fail_at_;
  int calls_ = 0;
  std::string failed_;
};

// Writes both bulletins as a run does and commits them; returns the error number, or 0.
int WriteBoth(FilePrimitives& files, const std::string& mono, const std::string& ansi) {
  FileChannels channels(files);
  try {
    channels.OpenForWriting(mono, 1);
    channels.WriteLine(1, "new mono");
    channels.CloseFile(1);
    channels.OpenForWriting(ansi, 1);
    channels.WriteLine(1, "new ansi");
    channels.CloseFile(1);
    channels.CommitFiles();
  } catch (const RunError& error) {
    channels.CloseAllFiles();
    return error.number();
  }
  channels.CloseAllFiles();
  return 0;
}

TEST(FileReplacements, EveryFailingStepKeepsBothOldFiles) {
  const struct {
    const char* name;
    bool ansi_exists;
    bool mono_is_link;
    bool separate_directories;
  } cases[] = {
      {"both replaced", true, false, false},
      {"ANSI new", false, false, false},
      {"MONO a symbolic link", true, true, false},
      {"two directories", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int fail_at = 1;; ++fail_at) {
      TempDir dir;
      mkdir((dir / "a").c_str(), 0755);
      const std::string ansi_dir = dir / (c.separate_directories ? "b" : "a");
      mkdir(ansi_dir.c_str(), 0755);
      WriteFile(dir / "a/BULL.TXT", "old mono");
      if (c.ansi_exists) WriteFile(ansi_dir + "/BULL.ANS", "old ansi");
      std::string mono = dir / "a/BULL.TXT";
      if (c.mono_is_link) {
        ASSERT_EQ(symlink("BULL.TXT", (dir / "a/LINK.TXT").c_str()), 0);
        mono = dir / "a/LINK.TXT";
      }
      const std::string before = ListDirectory(dir / "a") + "|" + ListDirectory(ansi_dir);
      FailingFiles files(fail_at);
      const int error = WriteBoth(files, mono, ansi_dir + "/BULL.ANS");
      if (files.failed().empty()) {
        // Past the last call: the run went through.
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ReadFile(dir / "a/BULL.TXT"), "new mono\r\n");
        EXPECT_EQ(ReadFile(ansi_dir + "/BULL.ANS"), "new ansi\r\n");
        EXPECT_GT(fail_at, 10);
        break;
      }
      SCOPED_TRACE("call " + std::to_string(fail_at) + ", " + files.failed());
      EXPECT_EQ(error, kInjected);
      EXPECT_EQ(ReadFile(dir / "a/BULL.TXT"), "old mono");
      if (c.ansi_exists) {
        EXPECT_EQ(ReadFile(ansi_dir + "/BULL.ANS"), "old ansi");
      }
      EXPECT_EQ(ListDirectory(dir / "a") + "|" + ListDirectory(ansi_dir), before);
    }
  }
}

TEST(FileReplacements, LeftoversOfAKilledRunAreRemovedForTheSameTarget) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old");
  WriteFile(dir / "BULL.ANS", "old");
  // A run that ends without a word, as one killed midway does, leaves its new files behind.
  for (const char* name : {"BULL.TXT", "BULL.ANS"}) {
    if (fork() == 0) {
      FileChannels channels;
      channels.OpenForWriting(dir / name, 1);
      channels.WriteText(1, "unfinished");
      channels.CloseFile(1);
      _exit(0);
    }
    int status = 0;
    wait(&status);
  }
  ASSERT_EQ(ListDirectory(dir.path()).size(), std::string("BULL.ANS BULL.TXT").size() + 50);
  FileChannels next;
  next.OpenForWriting(dir / "BULL.TXT", 1);
  next.WriteText(1, "new");
  next.CloseFile(1);
  next.CommitFiles();
  // Only the leftover of the target written is gone: the other may still be some run's.
  const std::string listing = ListDirectory(dir.path());
  EXPECT_EQ(listing.size(), std::string("BULL.ANS BULL.TXT").size() + 25) << listing;
  EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "new");
}

TEST(FileReplacements, LongestNamesCanBeReplaced) {
  TempDir dir;
  const std::string name(255, 'n');
  WriteFile(dir / name, "old");
  FileChannels channels;
  channels.OpenForWriting(dir / name, 1);
  channels.WriteText(1, "new");
  channels.CloseFile(1);
  channels.CommitFiles();
  EXPECT_EQ(ReadFile(dir / name), "new");
  EXPECT_EQ(ListDirectory(dir.path()), name);
}

}  // namespace
}  // namespace quorlen
