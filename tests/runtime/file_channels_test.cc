/*
 * Checks numbered file channels: reading lines and integers, writing, finding paths, and the error
 * each misuse gives. The parsing rules run mostly on files in memory, while writing and path
 * lookup use a real temporary directory. Written text passes from an open channel through
 * CloseFile to CommitFiles, and until that last step the old content stays on disk. A channel must
 * be closed before it is opened again.
 */
#include "runtime/file_channels.h"

#include <gtest/gtest.h>

#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <vector>

#include "base/run_error.h"
#include "support/error_of.h"
#include "support/fake_host.h"
#include "support/memory_files.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

using testing::ErrorOf;

// Every line ReadLine gives until AtEnd.
std::vector<std::string> LinesOf(const std::string& bytes) {
  // AtEnd gives -1 at the end and must be asked before each read, since ReadLine raises an error
  // there. An empty file therefore gives no lines.
  testing::MemoryFiles disk;
  disk.Put("f", bytes);
  FileChannels files(disk);
  files.OpenForReading("f", 1);
  std::vector<std::string> lines;
  while (files.AtEnd(1) != -1) lines.push_back(files.ReadLine(1));
  return lines;
}

using Lines = std::vector<std::string>;

// CR LF counts as one line end, and so does CR or LF alone; LF CR counts as two, which gives an
// empty line between. Byte 0x1A ends the file even in mid-line. A zero byte is dropped from the
// text, yet it still parts a CR from its LF: "ab\r\0\ncd\r" gives "ab", "" and "cd". After the
// last line end, a zero byte means one more empty line.
TEST(ReadLine, LineEndRules) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"ab\r\ncd", {"ab", "cd"}},
      {"ab\r\n\r\n", {"ab", ""}},
      {"ab\rcd\r\n", {"ab", "cd"}},
      {"ab\ncd\r\n", {"ab", "cd"}},
      {"ab\ncd", {"ab", "cd"}},
      {"ab\n", {"ab"}},
      {"\n", {""}},
      {"ab\n\rcd\r\n", {"ab", "", "cd"}},
      {"ab\n\r\rcd", {"ab", "", "", "cd"}},
      {"ab\n\n\rx\r", {"ab", "", "", "x"}},
      {"a\rb\n\r\nc", {"a", "b", "", "c"}},
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},
      {"\x1a", {}},
      {"a\0b\r\n"s, {"ab"}},
      {"ab\r\n\0"s, {"ab", ""}},
      {"ab\r\0\ncd\r"s, {"ab", "", "cd"}},
      {"ab\r\n\ncd", {"ab", "", "cd"}},
      {"ab\n\0\rcd\r"s, {"ab", "", "cd"}},
      {"\xcd\x1b[0m\r\n", {"\xcd\x1b[0m"}},
  };
  for (const auto& c : cases) {
    // Names the bytes of the failing case, control characters included, which the comparison alone
    // would not show.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(LinesOf(c.bytes), c.lines);
  }
}

TEST(ReadLine, LongLinesAcrossBuffersAndPastTheEnd) {
  const std::string line(300000, 'x');
  // The second copy has no line end, so the end of the file must close the line as well.
  EXPECT_EQ(LinesOf(line + "\r\n" + line), (Lines{line, line}));
  TempDir dir;
  WriteFile(dir / "f", "only\r\n");
  FileChannels files(testing::DiskFiles());
  files.OpenForReading(dir / "f", 1);
  EXPECT_EQ(files.ReadLine(1), "only");
  EXPECT_EQ(files.AtEnd(1), -1);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), kInputPastEndOfFile);
  EXPECT_EQ(ErrorOf([&] { files.ReadInteger(1); }), kInputPastEndOfFile);
}

// Leading blanks are skipped, and an item ends at a blank, a comma or a line end. Blanks after it
// are taken too, with one comma if it follows, so "5  ,6" leaves "6". Halves go to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. &H1F is 16 + 15 = 31, and &O17 is 8 + 7 = 15. Text that
// is no number, or an empty item, gives 0. A zero byte is dropped, so "4\0" and "2" make 42.
TEST(ReadInteger, ItemsAndRounding) {
  const struct {
    std::string bytes;
    int value;
    std::string rest;  // what ReadLine reads after the item
  } cases[] = {
      {"3\r\nnext", 3, "next"},
      {"  3 nodes\r\n", 3, "nodes"},
      {"x\r\n", 0, ""},
      {"\r\nnext", 0, "next"},
      {"-2", -2, ""},
      {"2.5", 2, ""},
      {"3.5", 4, ""},
      {"-2.5\r\n", -2, ""},
      {"32767", 32767, ""},
      {"-32768", -32768, ""},
      {"5,6\r\n", 5, "6"},
      {"5  ,6", 5, "6"},
      {"5  6", 5, "6"},
      {"&H1F\r\n", 31, ""},
      {"&O17", 15, ""},
      {"4\nnext", 4, "next"},
      {"5 \n6", 5, "6"},
      {"1\n\r2\r\nz", 1, ""},
      {"4\0"
       "2\r\n"s,
       42, ""},
      {"1E2", 100, ""},
      {"   ", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    testing::MemoryFiles disk;
    disk.Put("f", c.bytes);
    FileChannels files(disk);
    files.OpenForReading("f", 1);
    EXPECT_EQ(files.ReadInteger(1), c.value);
    // At the end ReadLine would raise an error, so an empty string stands for nothing left.
    EXPECT_EQ(files.AtEnd(1) == -1 ? "" : files.ReadLine(1), c.rest);
  }
}

// The range is that of 16 bits, -32768 to 32767, and it is applied after rounding: 32767.5 goes to
// the even 32768 and so overflows.
TEST(ReadInteger, OutOfRangeIsOverflow) {
  for (const char* bytes : {"40000", "-32769", "32767.5", "1E10"}) {
    testing::MemoryFiles disk;
    disk.Put("f", bytes);
    FileChannels files(disk);
    files.OpenForReading("f", 1);
    EXPECT_EQ(ErrorOf([&] { files.ReadInteger(1); }), kOverflow) << bytes;
  }
}

TEST(Writing, BytesAsWrittenAndOldContentReplaced) {
  TempDir dir;
  WriteFile(dir / "f", std::string(1000, 'o'));
  FileChannels files(testing::DiskFiles());
  files.OpenForWriting(dir / "f", 1);
  const std::string line83(83, '\xcd');
  files.WriteLine(1, line83);
  files.WriteText(1, "tail");
  files.CloseFile(1);
  EXPECT_EQ(ReadFile(dir / "f"), std::string(1000, 'o'));  // closed, but not yet committed
  files.CommitFiles();
  EXPECT_EQ(ReadFile(dir / "f"), line83 + "\r\ntail");
  // Opening for writing and closing with nothing written still counts: the commit leaves an empty
  // file.
  files.OpenForWriting(dir / "f", 1);
  files.CloseFile(1);
  files.CommitFiles();
  EXPECT_EQ(ReadFile(dir / "f"), "");
  // The directory holds "f" alone, so no working file is left behind by the two commits.
  EXPECT_EQ(testing::ListDirectory(dir.path()), "f");
  files.CloseFile(1);  // not open: nothing happens
}

TEST(Writing, UnfinishedFileNeverReplacesTheOldOne) {
  TempDir dir;
  WriteFile(dir / "f", "old");
  FileChannels files(testing::DiskFiles());
  files.OpenForWriting(dir / "f", 1);
  files.WriteLine(1, "new");
  // The channel was never closed by CloseFile, so its text is dropped, and no partly written file
  // stays in the directory.
  files.CloseAllFiles();
  EXPECT_EQ(ReadFile(dir / "f"), "old");
  EXPECT_EQ(testing::ListDirectory(dir.path()), "f");
}

#if !defined(_WIN32)
TEST(Writing, NewFileGetsOrdinaryPermissionsAndReplacedFileKeepsItsOwn) {
  TempDir dir;
  // The mask belongs to the whole process, so it is fixed here for a known result and put back
  // after the commit. An ordinary new file asks for 0666, and without the bits of 022 that is
  // 0644.
  const mode_t old_mask = umask(022);
  FileChannels files(testing::DiskFiles());
  files.OpenForWriting(dir / "new", 1);
  files.CloseFile(1);
  WriteFile(dir / "kept", "x");
  // chmod is not subject to the mask, so the file has exactly 0640, which differs from what a new
  // file would get.
  chmod((dir / "kept").c_str(), 0640);
  files.OpenForWriting(dir / "kept", 1);
  files.CloseFile(1);
  files.CommitFiles();
  umask(old_mask);
  struct stat st;
  stat((dir / "new").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  stat((dir / "kept").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Writing, SymbolicLinkKeepsPointingAtTheNewContent) {
  TempDir dir;
  WriteFile(dir / "target", "old");
  // The link's text is relative and is resolved from the link's own directory, not from the
  // current one.
  ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
  FileChannels files(testing::DiskFiles());
  files.OpenForWriting(dir / "link", 1);
  files.WriteText(1, "new");
  files.CloseFile(1);
  files.CommitFiles();
  EXPECT_EQ(ReadFile(dir / "target"), "new");
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. Had the new file been put in the
  // link's place, this would find a regular file.
  lstat((dir / "link").c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

#endif  // !defined(_WIN32)

TEST(Paths, CaseInsensitiveLookupAndBackslashes) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Bbs");
  WriteFile(dir / "Bbs/Caller.Log", "x\r\n");
  FileChannels files(testing::DiskFiles());
  // Both the directory and the file are spelled otherwise on disk, so each part of the path has to
  // be matched without regard to case.
  files.OpenForReading(dir / "BBS\\CALLER.LOG", 1);
  EXPECT_EQ(files.ReadLine(1), "x");
  files.CloseFile(1);
  files.OpenForWriting(dir / "BBS/NEW.TXT", 1);
  files.CloseFile(1);
  files.CommitFiles();
  // The existing directory is found as "Bbs", so no second one is made, while the new file keeps
  // the spelling it was given.
  EXPECT_EQ(testing::ListDirectory(dir / "Bbs"), "Caller.Log NEW.TXT");
}

TEST(Errors, OpenAndChannelFailures) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  std::filesystem::create_directory(dir / "sub");
  FileChannels files(testing::DiskFiles());
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "missing", 1); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "nodir/f", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "nodir/f", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "sub", 1); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "sub", 1); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("", 1); }), kBadFileNameOrNumber);
  // Channels 0 and 256 are refused although the file exists.
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "f", 0); }), kBadFileNameOrNumber);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "f", 256); }), kBadFileNameOrNumber);
  // None of these files exists, so kBadFileName shows that the name is judged before the disk is
  // searched. A colon is refused after two letters or a digit.
  for (const char* name : {"a*b", "a?b", "a\"b", "a+b", "a,b", "a;b", "a<b", "a=b", "a>b", "a[b",
                           "a]b", "a|b", "ab:c", "1:b", "a\tb"}) {
    EXPECT_EQ(ErrorOf([&] { files.OpenForReading(name, 1); }), kBadFileName) << name;
  }
  // One letter before the colon is a drive, so this name passes and the search for the file fails
  // instead.
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("C:NOFILE", 1); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.AtEnd(1); }), kBadFileNameOrNumber);
  files.OpenForReading(dir / "f", 1);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading(dir / "f", 1); }), kFileAlreadyOpen);
  // A file open for reading on one channel cannot be opened for writing on another.
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "f", 2); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { files.WriteLine(1, "x"); }), kBadFileMode);
  files.CloseFile(1);
  files.OpenForWriting(dir / "g", 1);
  // On a channel open for writing the two reading calls fail differently: AtEnd blames the mode,
  // ReadLine reports the end of the input.
  EXPECT_EQ(ErrorOf([&] { files.AtEnd(1); }), kBadFileMode);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), kInputPastEndOfFile);
  // The file being written, by another spelling: still the one file, open already.
  EXPECT_EQ(ErrorOf([&] { files.OpenForWriting(dir / "./g", 2); }), kFileAlreadyOpen);
  // The refused calls above must leave channel 1 open and writable.
  files.WriteLine(1, "still written");
  files.CloseAllFiles();
}

}  // namespace
}  // namespace quorlen
