// The Win32 file system as sysops meet it: code-page-437 names, drive letters, long paths, a log
// the BBS holds open, and the attributes of a replaced bulletin.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>

#include "runtime/file_channels.h"
#include "support/error_of.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::ErrorOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Writes the text as a whole file through channel 1. The channel is closed before the commit, and
// the tests look at the disk only after both steps. Channel 1 is free again on return, so a test
// can reopen the same file on it for reading.
std::string Written(FileChannels& files, const std::string& path, const std::string& text) {
  files.OpenForWriting(path, 1);
  files.WriteText(1, text);
  files.CloseFile(1);
  files.CommitFiles();
  return path;
}

TEST(Win32Files, NamesAreCodePage437) {
  TempDir dir;
  FileChannels files(testing::DiskFiles());
  // Byte 0x81 is u with two dots in code page 437.
  Written(files, dir / "M\x81NU.TXT", "menu");
  // The expected name is a wide literal, so this look at the disk does not itself depend on how
  // the byte 0x81 is translated.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / L"M\u00fcNU.TXT"));
  // Windows file names ignore case by default, so the lower-case spelling must reach the file just
  // made.
  files.OpenForReading(dir / "m\x81nu.txt", 1);
  EXPECT_EQ(files.ReadLine(1), "menu");
}

TEST(Win32Files, DriveLettersBackslashesAndLongPaths) {
  TempDir dir;
  FileChannels files(testing::DiskFiles());
  std::string windows_path = std::filesystem::path(dir.path()).make_preferred().string();
  // A path with no drive letter, such as a network share, would leave the drive case untested, so
  // the test stops here.
  ASSERT_EQ(windows_path[1], ':');
  Written(files, windows_path + "\\STATS.TXT", "stats");
  EXPECT_EQ(ReadFile(dir / "STATS.TXT"), "stats");
  std::string deep = dir.path();
  // Ten levels of 12 characters and twenty of 13 add 380 to the path, well past the classic
  // MAX_PATH of 260.
  for (int i = 0; i < 30; ++i) {
    deep += "/directory-" + std::to_string(i);
    // The prefix lifts the length limit but also turns off slash conversion, hence
    // make_preferred() first.
    std::filesystem::create_directory(
        std::filesystem::path(L"\\\\?\\" + std::filesystem::path(deep).make_preferred().wstring()));
  }
  ASSERT_GT(deep.size(), 300u);
  // The channels get this path with forward slashes and no prefix, so they have to cope with its
  // length themselves.
  Written(files, deep + "/STATS.ANS", "deep");
  files.OpenForReading(deep + "/STATS.ANS", 1);
  EXPECT_EQ(files.ReadLine(1), "deep");
}

TEST(Win32Files, LogHeldOpenForWritingCanBeRead) {
  TempDir dir;
  WriteFile(dir / "CALLER.LOG", "Call 1 for the Day.\r\n");
  // This handle has write access, so a later open succeeds only if it also shares writing; a
  // reader that shares reading alone would meet a sharing violation.
  const HANDLE bbs = CreateFileW(std::filesystem::path(dir / "CALLER.LOG").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(bbs, INVALID_HANDLE_VALUE);
  FileChannels files(testing::DiskFiles());
  files.OpenForReading(dir / "CALLER.LOG", 1);
  EXPECT_EQ(files.ReadLine(1), "Call 1 for the Day.");
  CloseHandle(bbs);
}

TEST(Win32Files, ReplacedBulletinKeepsItsAttributes) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old");
  const std::wstring path = std::filesystem::path(dir / "BULL.TXT").wstring();
  // Windows refuses CREATE_ALWAYS on a hidden file when the call does not ask for the hidden
  // attribute, so a plain overwrite would fail here.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  FileChannels files(testing::DiskFiles());
  Written(files, dir / "BULL.TXT", "new");
  EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "new");
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(Win32Files, ReadOnlyBulletinAndMissingDirectoryAreRefused) {
  TempDir dir;
  WriteFile(dir / "BULL.TXT", "old");
  SetFileAttributesW(std::filesystem::path(dir / "BULL.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  FileChannels files(testing::DiskFiles());
  // The refusal has to come from the open itself, before any text is written.
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "BULL.TXT", 1); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "nodir/BULL.TXT", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "missing.log", 1); }), kFileNotFound);
  // DeleteFileW refuses a read-only file, so the attribute is taken off before the directory is
  // cleaned up.
  SetFileAttributesW(std::filesystem::path(dir / "BULL.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "old");
}

// Another run that holds a bulletin folder's lock too long ends this one in time, with a word that
// names the lock.
TEST(Win32Files, LockHeldTooLongIsPermissionDenied) {
  TempDir dir;
  // Share mode 0 shuts out every other open while this handle lives. Delete-on-close needs the
  // DELETE access asked for here.
  const HANDLE other =
      CreateFileW(std::filesystem::path(dir / ".quorlen-lock").c_str(), GENERIC_WRITE | DELETE, 0,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const auto started = std::chrono::steady_clock::now();
  try {
    testing::DiskFiles().LockDirectory(dir.path(), std::chrono::seconds(1));
    ADD_FAILURE() << "the lock was had twice";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kPermissionDenied);
    EXPECT_EQ(error.reason(), "another run has held this lock of " + dir.path() + " for 1 second");
  }
  // The wait asked for is 1 second; the wide margin allows for a slow machine while still catching
  // a wait without end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // Closing the handle also deletes the lock file, which leaves the way open for the next attempt.
  CloseHandle(other);
  // The result is kept in no variable, so the lock must be gone once this statement ends, as the
  // next check requires.
  EXPECT_NE(testing::DiskFiles().LockDirectory(dir.path(), std::chrono::seconds(1)), nullptr);
  EXPECT_FALSE(testing::FileExists(dir / ".quorlen-lock")) << "the lock outlived its run";
}

// A folder or a link where the lock would be is refused at once, saying what it is; what the link
// leads to is never taken for the lock, nor deleted with it.
TEST(Win32Files, LockThatIsNoPlainFileIsRefusedAtOnce) {
  TempDir dir;
  const std::filesystem::path lock = dir / ".quorlen-lock";
  std::filesystem::create_directory(lock);
  try {
    testing::DiskFiles().LockDirectory(dir.path(), std::chrono::seconds(30));
    ADD_FAILURE() << "a folder was taken for the lock";
  } catch (const RunError& error) {
    // This number tells a refusal from a wait that ran out, which gives kPermissionDenied instead.
    EXPECT_EQ(error.number(), kPathFileAccessError);
    EXPECT_EQ(error.reason(), "the directory's lock " + dir.path() + "\\.quorlen-lock" +
                                  " is not a plain file but a directory");
  }
  // The folder has to go before a link can take the same name.
  std::filesystem::remove(lock);
  WriteFile(dir / "kept.txt", "kept");
  // Wine makes a link that it then cannot look at.
  if (!CreateSymbolicLinkW(lock.c_str(), std::filesystem::path(dir / "kept.txt").c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // The skip returns from the test, so only the link half is lost; the folder half has already
    // been checked.
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  try {
    testing::DiskFiles().LockDirectory(dir.path(), std::chrono::seconds(30));
    ADD_FAILURE() << "a link was taken for the lock";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
    EXPECT_EQ(error.reason(),
              "the directory's lock " + dir.path() + "\\.quorlen-lock" + " is a symbolic link");
  }
  EXPECT_EQ(ReadFile(dir / "kept.txt"), "kept");
}

}  // namespace
}  // namespace quorlen
