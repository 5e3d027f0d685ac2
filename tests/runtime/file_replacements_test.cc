// The replace, step by step: every call to the host's file primitives fails in turn, and each
// failure must be reported while both old files stay as they were.
#include "runtime/file_replacements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/run_error.h"
#include "host/forwarding_file_primitives.h"
#include "host/temporary_name.h"
#include "runtime/file_channels.h"
#include "support/failing_files.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::FailingFiles;
using testing::kInjected;
using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Writes both bulletins as a run does and commits them; returns the error number, or 0.
int WriteBoth(FilePrimitives& files, const std::string& mono, const std::string& ansi) {
  FileChannels channels(files);
  try {
    channels.PrepareToWrite({mono, ansi});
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

// A file system without second names for a file (FAT, some network shares).
class WithoutHardLinks : public ForwardingFilePrimitives {
 public:
  using ForwardingFilePrimitives::ForwardingFilePrimitives;
  bool LinkBackup(const std::string&, const std::string&, const std::string&,
                  std::string& backup) override {
    backup.clear();
    return false;
  }
};

TEST(FileReplacements, EveryFailingStepKeepsBothOldFiles) {
  const struct {
    const char* name;
    bool ansi_exists;
    bool mono_is_link;
    bool separate_directories;
    bool hard_links;
  } cases[] = {
      {"both replaced", true, false, false, true},
      {"ANSI new", false, false, false, true},
      {"MONO a symbolic link", true, true, false, true},
      {"two directories", true, false, true, true},
      {"no hard links", true, false, false, false},
      {"no hard links, two directories", true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int fail_at = 1;; ++fail_at) {
      TempDir dir;
      std::filesystem::create_directory(dir / "a");
      const std::string ansi_dir = dir / (c.separate_directories ? "b" : "a");
      std::filesystem::create_directory(ansi_dir);
      WriteFile(dir / "a/BULL.TXT", "old mono");
      if (c.ansi_exists) WriteFile(ansi_dir + "/BULL.ANS", "old ansi");
      std::string mono = dir / "a/BULL.TXT";
      if (c.mono_is_link) {
#if defined(_WIN32)
        break;  // a link needs a privilege on Windows
#else
        ASSERT_EQ(symlink("BULL.TXT", (dir / "a/LINK.TXT").c_str()), 0);
#endif
        mono = dir / "a/LINK.TXT";
      }
      const std::string before = ListDirectory(dir / "a") + "|" + ListDirectory(ansi_dir);
      WithoutHardLinks no_links(testing::DiskFiles());
      FailingFiles files(fail_at, c.hard_links ? testing::DiskFiles() : no_links);
      const int error = WriteBoth(files, mono, ansi_dir + "/BULL.ANS");
      // A path the locks taken first could not examine is left to its open, which examines it
      // again.
      if (error == 0 && (files.failed() == "Inspect" || files.failed() == "DirectoryIdentity" ||
                         files.failed() == "Resolve")) {
        EXPECT_EQ(ReadFile(dir / "a/BULL.TXT"), "new mono\r\n");
        continue;
      }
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

// A name cut short, or shown in capitals, by a file system of short names is one of a run's all
// the same, and without its mark waits a day before it counts as left.
TEST(FileReplacements, NamesCutShortAreTheRunsAndWaitADay) {
  for (const char* ours :
       {".quorlen-0e33", ".QUORLEN-0E3", ".quorlen-0e33aaaa-12ab34cd-77-x1y2z3"}) {
    EXPECT_TRUE(IsTemporaryName(ours, ".quorlen-")) << ours;
  }
  for (const char* other : {".quorlen-", ".quorlen-x.txt", "quorlen-0e33", ".quorlen-\x01"}) {
    EXPECT_FALSE(IsTemporaryName(other, ".quorlen-")) << other;
  }
  EXPECT_FALSE(IsLeftover(".QUORLEN-0E3", 3600));
  EXPECT_TRUE(IsLeftover(".QUORLEN-0E3", 24 * 3600));
}

#if !defined(_WIN32)
TEST(FileReplacements, LeftoversOfAKilledRunAreRemovedOnceTheDirectoryIsHeld) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old");
  WriteFile(dir / "BULL.ANS", "old");
  // A run that ends without a word, as one killed midway does, leaves its new files behind.
  for (const char* name : {"BULL.TXT", "BULL.ANS"}) {
    if (fork() == 0) {
      FileChannels channels(testing::DiskFiles());
      channels.OpenForWriting(dir / name, 1);
      channels.WriteText(1, "unfinished");
      channels.CloseFile(1);
      _exit(0);
    }
    int status = 0;
    wait(&status);
  }
  // Beside them, the files of runs still going: this process's, and another machine's.
  const std::string live = TemporaryName(".quorlen-0badcafe-");
  const std::string elsewhere = ".quorlen-0badcafe-" +
                                std::string(ThisMachine() == "00000000" ? "11111111" : "00000000") +
                                "-1-abcdef";
  WriteFile(dir / live, "another run's");
  WriteFile(dir / elsewhere, "another machine's");
  // And one whose name a file system of short names cut, which may be a run's still going.
  const std::string cut_short = ".QUORLEN-0E3";
  WriteFile(dir / cut_short, "a run's on FAT");
  const std::string before = ListDirectory(dir.path());
  ASSERT_EQ(std::count(before.begin(), before.end(), ' '), 6) << before;
  FileChannels next(testing::DiskFiles());
  next.OpenForWriting(dir / "BULL.TXT", 1);
  next.WriteText(1, "new");
  next.CloseFile(1);
  next.CommitFiles();
  // The dead runs' files are gone; those of runs that may still be going stay.
  std::vector<std::string> expected = {live, elsewhere, cut_short, "BULL.ANS", "BULL.TXT"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory(dir.path()), expected[0] + " " + expected[1] + " " + expected[2] + " " +
                                           expected[3] + " " + expected[4]);
  EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "new");
}

#endif  // !defined(_WIN32)

#if !defined(_WIN32)
// As on FAT, no second names: the way back is a copy of each old file. Just before the copy is
// read, another user swaps the old file's name for a link to a file she may not read.
class SwappedBeforeTheCopy : public ForwardingFilePrimitives {
 public:
  SwappedBeforeTheCopy(FilePrimitives& target, std::string old_file, std::string secret)
      : ForwardingFilePrimitives(target),
        old_file_(std::move(old_file)),
        secret_(std::move(secret)) {}
  bool LinkBackup(const std::string&, const std::string&, const std::string&,
                  std::string&) override {
    return false;
  }

 private:
  void Before(const char* step) override {
    if (std::string_view(step) != "OpenToCopy") return;
    unlink(old_file_.c_str());
    if (symlink(secret_.c_str(), old_file_.c_str()) != 0) ADD_FAILURE() << "no link";
  }
  std::string old_file_;
  std::string secret_;
};

// The copy is read from the old file itself, never through what was put in its place: the swap
// is refused, and no file the run made holds what the link leads to.
TEST(FileReplacements, CopyOfTheOldFileNeverFollowsWhatWasSwappedIn) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old mono");
  WriteFile(dir / "secret", "root's alone");
  SwappedBeforeTheCopy files(testing::DiskFiles(), dir / "BULL.TXT", dir / "secret");
  FileChannels channels(files);
  channels.OpenForWriting(dir / "BULL.TXT", 1);
  channels.WriteText(1, "new mono");
  channels.CloseFile(1);
  EXPECT_THROW(channels.CommitFiles(), RunError);
  channels.CloseAllFiles();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename() == "secret" || entry.is_symlink()) continue;
    EXPECT_NE(ReadFile(entry.path()), "root's alone") << entry.path();
  }
  EXPECT_EQ(ListDirectory(dir.path()), "BULL.TXT secret");
}
#endif  // !defined(_WIN32)

// Renames that fail from the n-th on, the way back's among them.
class FailingRenames : public ForwardingFilePrimitives {
 public:
  FailingRenames(FilePrimitives& target, int from)
      : ForwardingFilePrimitives(target), from_(from) {}

 private:
  void Before(const char* step) override {
    if (std::string_view(step) == "Rename" && ++renames_ >= from_) {
      RaiseError(kInjected, "injected", "rename");
    }
  }
  int from_;
  int renames_ = 0;
};

// Where putting the old files back fails too, the one line says which files are new and which old.
TEST(FileReplacements, SecondFaultOnTheWayBackIsToldWhole) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old mono");
  WriteFile(dir / "BULL.ANS", "old ansi");
  FailingRenames files(testing::DiskFiles(), 2);
  FileChannels channels(files);
  try {
    channels.OpenForWriting(dir / "BULL.TXT", 1);
    channels.CloseFile(1);
    channels.OpenForWriting(dir / "BULL.ANS", 1);
    channels.CloseFile(1);
    channels.CommitFiles();
    ADD_FAILURE() << "the failing rename was lost";
  } catch (const RunError& error) {
    EXPECT_EQ(error.aftermath(), "the old files could not all be put back: new " +
                                     dir / "BULL.TXT" + "; old " + dir / "BULL.ANS");
  }
  channels.CloseAllFiles();
  EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "");
  EXPECT_EQ(ReadFile(dir / "BULL.ANS"), "old ansi");
}

TEST(FileReplacements, OneDirectoryWrittenAsTwoPathsIsLockedOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir / "bull");
  FileChannels channels(testing::DiskFiles());
  channels.OpenForWriting(dir / "bull/BULL.TXT", 1);
  channels.CloseFile(1);
  // The same directory again, spelled otherwise: a second lock of it would wait for ever.
  channels.OpenForWriting(dir / "./bull/BULL.ANS", 1);
  channels.CloseFile(1);
  channels.CommitFiles();
  EXPECT_EQ(ListDirectory(dir / "bull"), "BULL.ANS BULL.TXT");
}

// Finished files wait open for the commit, which puts them all on the disk before the first
// rename; a run of many (periods of its own, say) never holds more than a few open at once.
class CountingOpenFiles : public ForwardingFilePrimitives {
 public:
  using ForwardingFilePrimitives::ForwardingFilePrimitives;
  int most_open = 0;
  int synced_at_commit = 0;

 private:
  void Before(const char* step) override {
    const std::string_view name = step;
    if (name == "CreateTemporary") most_open = std::max(most_open, ++open_);
    if (name == "Close") --open_;
    if (name == "Sync" && renamed_ == 0) ++synced_;
    if (name == "Rename" && renamed_++ == 0) synced_at_commit = synced_;
  }
  int open_ = 0;
  int synced_ = 0;
  int renamed_ = 0;
};

TEST(FileReplacements, ManyFilesAreAllOnTheDiskBeforeTheFirstRename) {
  TempDir dir;
  CountingOpenFiles files(testing::DiskFiles());
  FileChannels channels(files);
  constexpr int kFiles = 40;
  for (int k = 0; k < kFiles; ++k) {
    WriteFile(dir / ("F" + std::to_string(k)), "old");
    channels.OpenForWriting(dir / ("F" + std::to_string(k)), 1);
    channels.WriteText(1, "new " + std::to_string(k));
    channels.CloseFile(1);
  }
  channels.CommitFiles();
  for (int k = 0; k < kFiles; ++k) {
    EXPECT_EQ(ReadFile(dir / ("F" + std::to_string(k))), "new " + std::to_string(k));
  }
  EXPECT_EQ(files.synced_at_commit, kFiles);
  EXPECT_LE(files.most_open, 17);
  EXPECT_GE(files.most_open, 2);
}

TEST(FileReplacements, LongestNamesCanBeReplaced) {
  TempDir dir;
  const std::string name(255, 'n');
  WriteFile(dir / name, "old");
  FileChannels channels(testing::DiskFiles());
  channels.OpenForWriting(dir / name, 1);
  channels.WriteText(1, "new");
  channels.CloseFile(1);
  channels.CommitFiles();
  EXPECT_EQ(ReadFile(dir / name), "new");
  EXPECT_EQ(ListDirectory(dir.path()), name);
}

}  // namespace
}  // namespace quorlen
