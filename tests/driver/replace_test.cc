// Whole runs of the binary against the file systems sysops set up: devices and FIFOs as bulletins,
// links that loop, limits on file size and memory, two runs at once, a killed run, a member of
// the board's group, and system calls that a signal interrupts.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "base/run_error.h"
#include "support/board_folder.h"
#include "support/posix_runs.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::ListDirectory;
using testing::ReadFile;
using testing::RunQuorlen;
using testing::RunSetting;
using testing::StartedRun;
using testing::WriteFile;

using testing::kLog;

using testing::kAddressSanitizer;
using testing::WhyNoStrace;

class Replace : public testing::BoardFolder {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "caller.log", kLog);
    OldBulletins();
  }

  std::string WhyNoOtherUser() { return testing::WhyNoOtherUser(dir_.path()); }
  RunSetting AsOtherUser(uid_t user, gid_t group) {
    return testing::AsOtherUser(dir_.path(), user, group);
  }
};

bool IsCharacterDevice(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// What a FIFO's reader reads, all of it: its end opened at once, so that a writer finds a reader.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), reader_([this] {
          fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
          // Until a writer has come and gone, or ten seconds have passed without one.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          for (char buffer[4096]; std::chrono::steady_clock::now() < deadline;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got > 0) bytes_.append(buffer, static_cast<std::size_t>(got));
            if (got == 0 && !bytes_.empty()) break;
            if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (got < 0 && errno != EINTR) break;
          }
        }) {}
  ~FifoReader() {
    if (reader_.joinable()) Read();
  }
  std::string Read() {
    reader_.join();
    close(fd_);
    return bytes_;
  }

 private:
  int fd_;
  std::string bytes_;
  std::thread reader_;
};

TEST_F(Replace, DevicesAndFifosAreWrittenInPlace) {
  ASSERT_EQ(mkfifo((dir_ / "mono.fifo").c_str(), 0644), 0);
  FifoReader reader(dir_ / "mono.fifo");
  Configure("mono.fifo", "/dev/null");
  const auto run = RunQuorlen(dir_.path(), {"caller.log"});
  const std::string from_fifo = reader.Read();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsNewMono(from_fifo));
  EXPECT_TRUE(from_fifo.ends_with("@PAUSE@\r\n"));
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log mono.fifo quorlen.cfg");

  if (geteuid() != 0) GTEST_SKIP() << "making a null device needs root";
  ASSERT_EQ(mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  Configure("null", "BULL.ANS");
  EXPECT_EQ(RunQuorlen(dir_.path(), {"caller.log"}).status, 0);
  EXPECT_TRUE(IsCharacterDevice(dir_ / "null"));
  EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
}

// A FIFO that no program reads would keep the night's run waiting for ever: it is refused at
// once, before any lock is taken or any file made, and every old file stays.
TEST_F(Replace, FifoWithoutAReaderIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir_ / "ansi.fifo").c_str(), 0644), 0);
  Configure("BULL.TXT", "ansi.fifo");
  const auto run = RunQuorlen(dir_.path(), {"caller.log"});
  EXPECT_EQ(run.status, 71);
  EXPECT_EQ(run.err,
            "quorlen: Disk not ready (error 71): ansi.fifo (ANSI bulletin, quorlen.cfg line 3): no "
            "program reads this FIFO; start the program that reads it first\n");
  ExpectOldBulletins();
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT ansi.fifo caller.log quorlen.cfg");
}

TEST_F(Replace, SymbolicLinkLoopIsPathNotFound) {
  ASSERT_EQ(symlink("loop.b", (dir_ / "loop.a").c_str()), 0);
  ASSERT_EQ(symlink("loop.a", (dir_ / "loop.b").c_str()), 0);
  Configure("BULL.TXT", "loop.a");
  const auto run = RunQuorlen(dir_.path(), {"caller.log"});
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.err,
            "quorlen: Path not found (error 76): loop.a (ANSI bulletin, quorlen.cfg line 3): Too "
            "many levels of symbolic links; create the directory or correct that line\n");
  ExpectOldBulletins();
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log loop.a loop.b quorlen.cfg");
}

TEST_F(Replace, FileSizeLimitIsADiskFull) {
  Configure("BULL.TXT", "BULL.ANS");
  RunSetting limited;
  limited.in_child = [] {
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, limited);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.err,
            "quorlen: Disk full (error 61): BULL.TXT (MONO bulletin, quorlen.cfg line 2): File too "
            "large\n");
  ExpectOldBulletins();
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

TEST_F(Replace, MemoryRunningOutIsErrorSevenAtAnyPoint) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  if (testing::Emulated()) GTEST_SKIP() << "an emulator needs more address space";
  Configure("BULL.TXT", "BULL.ANS");
  int out_of_memory = 0;
  for (rlim_t kib = 4000; kib <= 12000; kib += 250) {
    SCOPED_TRACE(kib);
    RunSetting limited;
    limited.in_child = [kib] {
      const rlimit limit{kib * 1024, kib * 1024};
      setrlimit(RLIMIT_AS, &limit);
    };
    const auto run = RunQuorlen(dir_.path(), {"caller.log"}, limited);
    if (run.status == 127) continue;  // too little for the program to be loaded at all
    if (run.status == 0) continue;
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_TRUE(run.err.starts_with("quorlen: Out of memory (error 7)")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    ExpectOldBulletins();
    ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0);
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// Holds a directory's lock as a run does while it writes there; -1 where it cannot.
int HoldLock(const std::string& directory) {
  const int held = open((directory + "/.quorlen-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (held >= 0 && flock(held, LOCK_EX) != 0) {
    close(held);
    return -1;
  }
  return held;
}

// Read in parts by many threads under a limit of memory, a log gives what one pass gives at that
// limit: the same bulletins, or error 7 told in one line; never an abort.
TEST_F(Replace, ThreadsUnderAMemoryLimitFailOnlyWhereOnePassFails) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  if (testing::Emulated()) GTEST_SKIP() << "an emulator needs more address space";
  Configure("BULL.TXT", "BULL.ANS");
  // Large enough to be read in five parts at once.
  std::string log;
  while (log.size() < (40u << 20)) log += kLog;
  WriteFile(dir_ / "caller.log", log);
  const auto run_at = [&](rlim_t kib, const char* threads) {
    RunSetting limited;
    limited.in_child = [kib, threads] {
      setenv("QUORLEN_THREADS", threads, 1);
      const rlimit limit{kib * 1024, kib * 1024};
      setrlimit(RLIMIT_AS, &limit);
    };
    // With the days counted too, as the history needs them.
    std::filesystem::remove(dir_ / "h.csv");
    auto run = RunQuorlen(dir_.path(), {"-q", "--history", "h.csv", "caller.log"}, limited);
    run.out = run.status == 0 ? ReadFile(dir_ / "BULL.TXT") + ReadFile(dir_ / "BULL.ANS") +
                                    ReadFile(dir_ / "h.csv")
                              : "";
    return run;
  };
  int both_ways = 0;
  for (rlim_t kib = 4000; kib <= 90000; kib += 2000) {
    SCOPED_TRACE(kib);
    const auto one_pass = run_at(kib, "1");
    if (one_pass.status == 127) continue;  // too little for the program to be loaded at all
    // Many threads too, where most can never be had: the rest take their parts.
    for (const char* threads : {"8", "32", "256"}) {
      SCOPED_TRACE(threads);
      if (threads[0] != '8' && (kib < 14000 || kib > 32000)) continue;
      const auto threaded = run_at(kib, threads);
      EXPECT_EQ(threaded.status, one_pass.status) << threaded.err;
      EXPECT_TRUE(threaded.out == one_pass.out) << "the bulletins differ";
      if (threaded.status != 0) {
        EXPECT_TRUE(threaded.err.starts_with("quorlen: Out of memory (error 7)")) << threaded.err;
        EXPECT_EQ(std::count(threaded.err.begin(), threaded.err.end(), '\n'), 1) << threaded.err;
      }
    }
    both_ways += one_pass.status == 0 ? 1 : 0;
  }
  EXPECT_GT(both_ways, 0);
}

// A log that grows shorter while it is read in parts (rotated, say) would leave a hole in the
// figures: the run ends with that error, and the old bulletins stay.
TEST_F(Replace, LogThatGrowsShorterWhileReadInPartsKeepsTheOldBulletins) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  Configure("BULL.TXT", "BULL.ANS");
  std::string log;
  while (log.size() < (40u << 20)) log += kLog;
  WriteFile(dir_ / "caller.log", log);
  RunSetting shortened = testing::UnderStraceRules({"inject=pread64:retval=0:when=12"});
  shortened.in_child = [] { setenv("QUORLEN_THREADS", "4", 1); };
  const auto run = RunQuorlen(dir_.path(), {"-q", "caller.log"}, shortened);
  if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, kDeviceIoError);
  EXPECT_EQ(
      run.err,
      "quorlen: Device I/O error (error 57): caller.log (caller log): it grew shorter while it "
      "was read; run quorlen again once nothing cuts it\n");
  ExpectOldBulletins();
}

TEST_F(Replace, SecondRunWaitsForTheFirst) {
  Configure("BULL.TXT", "BULL.ANS");
  const int held = HoldLock(dir_.path());
  ASSERT_GE(held, 0);
  StartedRun second(dir_.path(), {"caller.log"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(second.Finished());
  ExpectOldBulletins();
  close(held);
  const auto run = second.Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// A lock held too long, by a run that hangs or by anything else, ends the run in time with a word
// that names the directory and its lock.
TEST_F(Replace, LockHeldTooLongEndsTheRunWithItsName) {
  Configure("BULL.TXT", "BULL.ANS");
  const int held = HoldLock(dir_.path());
  ASSERT_GE(held, 0);
  RunSetting impatient;
  impatient.in_child = [] { setenv("QUORLEN_LOCK_WAIT", "1", 1); };
  const auto started = std::chrono::steady_clock::now();
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, impatient);
  const auto waited = std::chrono::steady_clock::now() - started;
  close(held);
  EXPECT_EQ(run.status, kPermissionDenied);
  EXPECT_EQ(run.err,
            "quorlen: Permission denied (error 70): BULL.TXT (MONO bulletin, quorlen.cfg line 2): "
            "another run has held this lock of . for 1 second; run quorlen again once that run "
            "has ended\n");
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(10));
  ExpectOldBulletins();
}

// What stands where the lock would be, and is no lock file (a folder, a link, a FIFO), is no run
// to wait for: the run ends at once saying what it is, and nothing is written.
TEST_F(Replace, LockThatIsNoPlainFileIsRefusedAtOnce) {
  Configure("BULL.TXT", "BULL.ANS");
  const std::string lock = dir_ / ".quorlen-lock";
  const struct {
    std::function<int()> make;
    std::string said;
  } cases[] = {
      {[&] { return mkdir(lock.c_str(), 0700); }, "not a plain file but a directory"},
      {[&] { return symlink("CALLER.LOG", lock.c_str()); }, "a symbolic link"},
      {[&] { return mkfifo(lock.c_str(), 0600); }, "not a plain file but a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    OldBulletins();
    ASSERT_EQ(c.make(), 0);
    const auto started = std::chrono::steady_clock::now();
    const auto run = RunQuorlen(dir_.path(), {"caller.log"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(run.status, kPathFileAccessError) << run.err;
    EXPECT_EQ(run.err,
              "quorlen: Path/File access error (error 75): BULL.TXT (MONO bulletin, quorlen.cfg "
              "line 2): the directory's lock ./.quorlen-lock is " +
                  c.said + "; remove it\n");
    ExpectOldBulletins();
    std::filesystem::remove(lock);
  }
}

// Where the file system gives no lock (some network shares), runs at once still never remove each
// other's new files, and each ends with both its bulletins in place: a file is left over only
// when the run that made it has ended.
TEST_F(Replace, RunsWithoutLocksLeaveEachOthersFilesAlone) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  Configure("BULL.TXT", "BULL.ANS");
  RunSetting lockless = testing::UnderStraceRules({"inject=flock:error=ENOLCK"});
  std::vector<std::unique_ptr<StartedRun>> runs;
  for (int k = 0; k < 24; ++k) {
    runs.push_back(std::make_unique<StartedRun>(
        dir_.path(), std::vector<std::string>{"-q", "caller.log"}, lockless));
  }
  for (auto& started : runs) {
    const auto run = started->Wait();
    if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_TRUE(ReadFile(dir_ / "BULL.ANS").starts_with("\x1b@CLS@\r\n"));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// Two runs whose bulletins lie in two directories in opposite orders: while this test holds the
// first directory, the one run waits for it and the other takes the second; neither may then
// wait for what the other holds.
TEST_F(Replace, RunsWritingTwoDirectoriesInOppositeOrdersNeverWaitForEachOther) {
  for (const char* sub : {"d1", "d2", "a", "b"}) std::filesystem::create_directory(dir_ / sub);
  for (const char* run : {"a", "b"}) WriteFile(dir_ / run + "/caller.log", kLog);
  WriteFile(dir_ / "a/quorlen.cfg", "A\r\n../d1/M.TXT\r\n../d2/A.ANS\r\n4\r\n");
  WriteFile(dir_ / "b/quorlen.cfg", "B\r\n../d2/M.TXT\r\n../d1/A.ANS\r\n4\r\n");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const int held = HoldLock(dir_ / "d1");
    ASSERT_GE(held, 0);
    StartedRun a(dir_ / "a", {"caller.log"});
    StartedRun b(dir_ / "b", {"caller.log"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(held);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(a.Finished() && b.Finished()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool ended = a.Finished() && b.Finished();
    if (!ended) {
      kill(a.pid(), SIGKILL);
      kill(b.pid(), SIGKILL);
    }
    ASSERT_TRUE(ended) << "the two runs wait for each other";
    EXPECT_EQ(a.Wait().status, 0);
    EXPECT_EQ(b.Wait().status, 0);
  }
  EXPECT_EQ(ListDirectory(dir_ / "d1") + "|" + ListDirectory(dir_ / "d2"),
            "A.ANS M.TXT|A.ANS M.TXT");
}

// A FAT file system (a USB stick, an SD card), mounted through FUSE as the kernel here may lack
// vfat: it keeps no owners or modes and refuses second names.
class FatDrive {
 public:
  explicit FatDrive(const std::string& under) : image_(under + "/fat.img"), mount_(under + "/fat") {
    if (access("/usr/bin/fusefat", X_OK) != 0 || access("/usr/sbin/mkfs.vfat", X_OK) != 0) {
      why_not_ = "fusefat or mkfs.vfat is not installed";
      return;
    }
    std::filesystem::create_directory(mount_);
    const std::string make = "truncate -s 8M " + image_ + " && /usr/sbin/mkfs.vfat " + image_ +
                             " >/dev/null && /usr/bin/fusefat -o rw+ " + image_ + " " + mount_ +
                             " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) why_not_ = "a FAT image cannot be mounted here";
  }
  ~FatDrive() {
    if (why_not_.empty()) {
      const std::string unmount =
          "fusermount -u " + mount_ + " 2>/dev/null || fusermount3 -u " + mount_ + " 2>/dev/null";
      [[maybe_unused]] const int unmounted = std::system(unmount.c_str());
    }
  }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return mount_; }

 private:
  std::string image_;
  std::string mount_;
  std::string why_not_;
};

TEST_F(Replace, FatDriveGetsBothBulletinsAndKeepsBothOldOnesWhenTheSecondRenameFails) {
  if (testing::Emulated()) GTEST_SKIP() << "the emulator is not the point here";
  FatDrive fat(dir_.path());
  if (!fat.why_not().empty()) GTEST_SKIP() << fat.why_not();
  const std::string& drive = fat.path();
  WriteFile(drive + "/caller.log", kLog);
  WriteFile(drive + "/quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n");
  auto first = RunQuorlen(drive, {"caller.log"});
  EXPECT_EQ(first.status, 0) << first.err;
  auto again = RunQuorlen(drive, {"caller.log"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(IsNewMono(ReadFile(drive + "/BULL.TXT")));
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  // fusefat does not cut a file opened for writing to length 0: the old bulletins are made anew.
  for (const char* name : {"/BULL.TXT", "/BULL.ANS"}) std::filesystem::remove(drive + name);
  WriteFile(drive + "/BULL.TXT", "old mono");
  WriteFile(drive + "/BULL.ANS", "old ansi");
  RunSetting second_rename_fails =
      testing::UnderStraceRules({"inject=rename,renameat,renameat2:error=EIO:when=2"});
  const auto failed = RunQuorlen(drive, {"caller.log"}, second_rename_fails);
  EXPECT_EQ(failed.status, kDeviceIoError) << failed.err;
  EXPECT_EQ(ReadFile(drive + "/BULL.TXT"), "old mono");
  EXPECT_EQ(ReadFile(drive + "/BULL.ANS"), "old ansi");
  EXPECT_EQ(ListDirectory(drive), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What getfacl says of a file's access ACL, an entry a line, with its effective rights.
std::string AclOf(const std::string& path) {
  std::string entries;
  FILE* acl = popen(("getfacl -cpn " + path + " 2>/dev/null").c_str(), "r");
  if (acl == nullptr) return entries;
  char line[256];
  while (std::fgets(line, sizeof line, acl) != nullptr) entries += line;
  pclose(acl);
  return entries;
}

// What getfacl says of a file's named users, one "user:ID:PERMISSIONS" a line.
std::string NamedUserEntries(const std::string& path) {
  std::string entries;
  std::istringstream acl(AclOf(path));
  for (std::string entry; std::getline(acl, entry);) {
    if (entry.starts_with("user:") && !entry.starts_with("user::")) entries += entry + "\n";
  }
  return entries;
}

// The BBS's account may read the bulletins only through an ACL entry: the old file's entry stays
// with the new one, and a new bulletin gets its directory's default ACL as any new file there does,
// even under umask 077.
TEST_F(Replace, AccessControlListsStayAndDefaultOnesApply) {
  if (access("/usr/bin/setfacl", X_OK) != 0) GTEST_SKIP() << "setfacl is not installed";
  if (std::system(("setfacl -m u:41002:r " + dir_ / "BULL.TXT" + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system takes no ACLs";
  }
  std::filesystem::create_directory(dir_ / "new");
  ASSERT_EQ(std::system(("setfacl -d -m u:41002:r " + dir_ / "new").c_str()), 0);
  Configure("BULL.TXT", "new/BULL.ANS");
  RunSetting strict;
  strict.in_child = [] { umask(077); };
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, strict);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_EQ(NamedUserEntries(dir_ / "BULL.TXT"), "user:41002:r--\n");
  EXPECT_EQ(NamedUserEntries(dir_ / "new/BULL.ANS"), "user:41002:r--\n");
  // Exactly what any program's new file there gets, though it was its user's alone till complete.
  const mode_t kept = umask(077);
  close(open((dir_ / "new/ORDINARY").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
  umask(kept);
  EXPECT_EQ(AclOf(dir_ / "new/BULL.ANS"), AclOf(dir_ / "new/ORDINARY"));
  EXPECT_EQ(ModeOf(dir_ / "new/BULL.ANS"), ModeOf(dir_ / "new/ORDINARY"));
}

// A new bulletin is its user's alone until its permissions are given, even under umask 000: no
// reader can keep a descriptor that writes into it once it is in place. It then has what any new
// file there has, or what the file it replaces had.
TEST_F(Replace, NewFilesAreTheirUsersAloneUntilGivenTheirPermissions) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  chmod((dir_ / "BULL.TXT").c_str(), 0644);
  std::filesystem::remove(dir_ / "BULL.ANS");
  Configure("BULL.TXT", "BULL.ANS");
  RunSetting open_to_all;
  open_to_all.in_child = [] { umask(0); };
  open_to_all.wrapper = {"/usr/bin/strace", "-f", "-o", dir_ / "trace", "-e", "trace=openat"};
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, open_to_all);
  if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadFile(dir_ / "trace");
  std::size_t made = 0;
  for (std::size_t at = 0; (at = trace.find("O_CREAT", at)) != std::string::npos; ++at) {
    const std::string call = trace.substr(at, trace.find('\n', at) - at);
    EXPECT_NE(call.find(", 0600)"), std::string::npos) << call;
    ++made;
  }
  EXPECT_GE(made, 2u);
  EXPECT_EQ(ModeOf(dir_ / "BULL.TXT"), 0644u);
  EXPECT_EQ(ModeOf(dir_ / "BULL.ANS"), 0666u);
}

// A file system that refuses owners and modes (as FAT and network shares do) is no error where the
// new file already has the old one's (here the mode it is made with, 0600), and error 75 naming the
// reason where it does not.
TEST_F(Replace, RefusedOwnersAndModesMatterOnlyWhereTheyDiffer) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  Configure("BULL.TXT", "BULL.ANS");
  const struct {
    mode_t old_mode;
    int status;
  } cases[] = {{0600, 0}, {0640, kPathFileAccessError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_mode);
    SetUp();
    for (const char* name : {"BULL.TXT", "BULL.ANS"}) chmod((dir_ / name).c_str(), c.old_mode);
    RunSetting refusing = testing::UnderStraceRules({"inject=fchown,fchmod:error=ENOSYS"});
    refusing.in_child = [] { umask(022); };
    const auto run = RunQuorlen(dir_.path(), {"caller.log"}, refusing);
    if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
    } else {
      EXPECT_NE(run.err.find("the new file cannot be given the old one's permissions"),
                std::string::npos)
          << run.err;
      ExpectOldBulletins();
    }
    EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
  }
}

TEST_F(Replace, KilledRunLeavesNothingForTheNext) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  Configure("BULL.TXT", "BULL.ANS");
  // Killed as its MONO bulletin is complete and about to be put on the disk, holding the lock.
  RunSetting killed = testing::UnderStraceRules({"inject=fsync:signal=SIGKILL:when=1"});
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, killed);
  if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 128 + SIGKILL);
  EXPECT_NE(ListDirectory(dir_.path()).find(".quorlen-"), std::string::npos);
  ExpectOldBulletins();
  const auto next = RunQuorlen(dir_.path(), {"caller.log"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

TEST_F(Replace, MemberOfTheBoardsGroupKeepsTheGroup) {
  constexpr uid_t kSysop = 41001;
  constexpr uid_t kBoardAccount = 41002;
  constexpr gid_t kBoardGroup = 41003;
  chmod(dir_.path().c_str(), 0775);
  chown(dir_.path().c_str(), 0, kBoardGroup);
  for (const char* name : {"BULL.TXT", "BULL.ANS"}) {
    chown((dir_ / name).c_str(), kBoardAccount, kBoardGroup);
    chmod((dir_ / name).c_str(), 0664);
  }
  Configure("BULL.TXT", "BULL.ANS");
  if (const std::string why = WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const RunSetting sysop = AsOtherUser(kSysop, kBoardGroup);
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, sysop);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : {"BULL.TXT", "BULL.ANS"}) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kBoardGroup);
    EXPECT_EQ(st.st_uid, kSysop);  // only root may give a file away
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
}

// A bulletin file anyone may write, in a directory the runner may not: the diagnostic names the
// directory and why it matters.
TEST_F(Replace, DirectoryThatRefusesNewFilesIsNamed) {
  if (const std::string why = WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const RunSetting sysop = AsOtherUser(41001, 41001);
  std::filesystem::create_directory(dir_ / "bull");
  for (const char* name : {"bull/S.TXT", "bull/S.ANS"}) {
    WriteFile(dir_ / name, "old");
    chmod((dir_ / name).c_str(), 0666);
  }
  chmod((dir_ / "bull").c_str(), 0555);
  chmod(dir_.path().c_str(), 0755);
  Configure("bull/S.TXT", "bull/S.ANS");
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, sysop);
  EXPECT_EQ(run.status, kPathFileAccessError);
  EXPECT_EQ(run.err,
            "quorlen: Path/File access error (error 75): bull/S.TXT (MONO bulletin, quorlen.cfg "
            "line 2): Permission denied; the new bulletin is made beside the old one, so its "
            "directory (bull) must be writable\n");
  EXPECT_EQ(ReadFile(dir_ / "bull/S.TXT"), "old");
}

// Runs `step` as another user in a child process; whether it did so.
bool AsUser(uid_t user, const std::function<bool()>& step) {
  const pid_t child = fork();
  if (child == 0) {
    if (!testing::BecomeUser(user, user)) _exit(126);
    _exit(step() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a folder another user may write (by its other bits, its group's, or an ACL), what that user
// put there to be followed or written, at the end of the path or in its middle, is refused: a
// root run must not be led to replace a file of the system, write a device, or wait for ever.
// Where the folder is sticky too, so are a folder and a plain file of that user's, planted before
// the run came; where it is not (co-sysops sharing a group's folder), those are used as ever, but
// her links in her folder are hers as those in the shared folder are. The run's own links, and the
// folder owner's, are followed as ever.
TEST_F(Replace, WhatAnotherUserPlantedInASharedFolderIsRefused) {
  if (const std::string why = WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  constexpr uid_t kNeighbour = 41001;
  std::filesystem::create_directory(dir_ / "system");
  chmod(dir_.path().c_str(), 0755);
  WriteFile(dir_ / "system/profile", "system file");
  const std::string victim = dir_ / "system/profile";
  // The folders: shared with all (sticky), with the neighbour's group, and with her by an ACL.
  struct Folder {
    const char* name;
    mode_t mode;
    gid_t group;
    bool acl;
  };
  const Folder folders[] = {
      {"sticky", 01777, 0, false}, {"grouped", 02775, kNeighbour, false}, {"acl", 0755, 0, true}};
  // What she plants in it (as she would), and what the run then does.
  const auto link_to = [&](const std::string& target, const std::string& at) {
    return [=] { return symlink(target.c_str(), at.c_str()) == 0; };
  };
  for (const Folder& folder : folders) {
    SCOPED_TRACE(folder.name);
    const std::string share = dir_ / folder.name;
    std::filesystem::create_directory(share);
    ASSERT_EQ(chown(share.c_str(), 0, folder.group), 0);
    ASSERT_EQ(chmod(share.c_str(), folder.mode), 0);
    if (folder.acl) {
      if (system(("setfacl -m u:41001:rwx " + share + " 2> /dev/null").c_str()) != 0) {
        continue;  // no ACLs here: that folder is not tried
      }
    }
    const bool sticky = (folder.mode & S_ISVTX) != 0;
    const struct {
      const char* what;
      std::function<bool()> plant;
      std::string mono;  // the MONO bulletin's path, from the board's folder
      bool refused;
      std::string said;
    } cases[] = {
        {"a link at the end", link_to(victim, share + "/L.TXT"),
         std::string(folder.name) + "/L.TXT", true, "is a symbolic link of uid 41001"},
        {"a FIFO at the end", [&] { return mkfifo((share + "/F.TXT").c_str(), 0666) == 0; },
         std::string(folder.name) + "/F.TXT", true, "is a FIFO of uid 41001"},
        {"a link in the middle", link_to(dir_ / "system", share + "/stats"),
         std::string(folder.name) + "/stats/profile", true, "is a symbolic link of uid 41001"},
        {"her folder in the middle, her link in it",
         [&] {
           return mkdir((share + "/hers").c_str(), 0755) == 0 &&
                  symlink(victim.c_str(), (share + "/hers/profile").c_str()) == 0;
         },
         std::string(folder.name) + "/hers/profile", true,
         sticky ? "is a directory of uid 41001" : "is a symbolic link of uid 41001"},
        {"her plain file, planted first",
         [&] {
           umask(0);
           const int fd = open((share + "/P.TXT").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
           return fd >= 0 && close(fd) == 0;
         },
         std::string(folder.name) + "/P.TXT", sticky, "is a file of uid 41001"},
        {"her lock file, left",
         [&] {
           const int fd = open((share + "/.quorlen-lock").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
           return fd >= 0 && close(fd) == 0;
         },
         std::string(folder.name) + "/K.TXT", sticky,
         "the directory's lock " + std::string(folder.name) +
             "/.quorlen-lock is a file of uid 41001"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      OldBulletins();
      WriteFile(victim, "system file");
      ASSERT_TRUE(AsUser(kNeighbour, c.plant));
      Configure(c.mono, "BULL.ANS");
      const auto run = RunQuorlen(dir_.path(), {"caller.log"});
      EXPECT_TRUE(ReadFile(victim) == "system file") << "the system's file was written";
      EXPECT_EQ(ListDirectory(dir_ / "system"), "profile");
      if (c.refused) {
        EXPECT_EQ(run.status, kPathFileAccessError) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("in a directory that others may write"), std::string::npos)
            << run.err;
        ExpectOldBulletins();
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
      }
    }
    // A device at the end, which only root could have made there and given her.
    ASSERT_EQ(mknod((share + "/D.TXT").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(chown((share + "/D.TXT").c_str(), kNeighbour, kNeighbour), 0);
    Configure(std::string(folder.name) + "/D.TXT", "BULL.ANS");
    const auto device = RunQuorlen(dir_.path(), {"caller.log"});
    EXPECT_EQ(device.status, kPathFileAccessError) << device.err;
    EXPECT_NE(device.err.find("is a device of uid 41001"), std::string::npos) << device.err;
  }
  // The run's own link in a shared folder leads where it points.
  std::filesystem::create_directory(dir_ / "mine");
  ASSERT_EQ(symlink((dir_ / "mine/M.TXT").c_str(), (dir_ / "sticky/OWN.TXT").c_str()), 0);
  Configure("sticky/OWN.TXT", "BULL.ANS");
  const auto own = RunQuorlen(dir_.path(), {"caller.log"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "mine/M.TXT")));
}

// A user who may read a bulletin folder but not write it cannot hold the lock of its runs: the
// directory itself is no lock any more, and the lock file is its writers' alone.
TEST_F(Replace, ReaderOfTheFolderCannotHoldItsLock) {
  if (const std::string why = WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  chmod(dir_.path().c_str(), 0755);
  Configure("BULL.TXT", "BULL.ANS");
  // A lock file as a killed run leaves it, for the reader to find.
  const int left = HoldLock(dir_.path());
  ASSERT_GE(left, 0);
  close(left);
  const std::string directory = dir_.path();
  const pid_t reader = fork();
  if (reader == 0) {
    if (!testing::BecomeUser(41001, 41001)) _exit(126);
    const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    const int lock = open((directory + "/.quorlen-lock").c_str(), O_RDONLY);
    if (folder < 0 || flock(folder, LOCK_EX) != 0 || lock >= 0) _exit(1);
    pause();
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RunSetting impatient;
  impatient.in_child = [] { setenv("QUORLEN_LOCK_WAIT", "5", 1); };
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, impatient);
  kill(reader, SIGKILL);
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the reader could not lock the folder, or opened its lock";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

TEST_F(Replace, InterruptedSystemCallsAreMadeAgain) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own calls are not made again";
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  Configure("BULL.TXT", "BULL.ANS");
  // Every other call fails with EINTR; the loader's own opens and reads come first.
  RunSetting interrupted = testing::UnderStraceRules(
      {"inject=openat,read,newfstatat,fstat,stat:error=EINTR:when=12+2",
       "inject=write,fsync,rename,access,flock,fchmod,fchown,link,unlink,lstat,statx,getdents64:"
       "error=EINTR:when=1+2"});
  const auto run = RunQuorlen(dir_.path(), {"caller.log"}, interrupted);
  if (run.status == 127 || testing::StraceFailed(run)) {
    GTEST_SKIP() << "strace cannot trace here: " << run.err;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// A look-up of the case-insensitive lookup that fails for another reason than "no such file" ends
// the run with that error; it never makes a second spelling beside the old bulletin.
TEST_F(Replace, FailedLookUpIsNeverTakenForMissing) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own look-ups would fail too";
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_directory(dir_ / "out");
  Configure("OUT/m.txt", "OUT/a.ans");
  int failed = 0;
  for (int call = 1; call <= 80; ++call) {
    SCOPED_TRACE(call);
    WriteFile(dir_ / "out/M.TXT", "old mono");
    WriteFile(dir_ / "out/A.ANS", "old ansi");
    RunSetting faulty = testing::UnderStraceRules(
        {"inject=newfstatat,lstat,stat,statx:error=EIO:when=" + std::to_string(call)});
    const auto run = RunQuorlen(dir_.path(), {"caller.log"}, faulty);
    if (testing::StraceFailed(run)) GTEST_SKIP() << run.err;
    EXPECT_EQ(ListDirectory(dir_ / "out"), "A.ANS M.TXT");
    if (run.status == 127) continue;  // the loader's own look-ups
    if (run.status == 0) {
      EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "out/M.TXT")));
      continue;
    }
    ++failed;
    EXPECT_EQ(ReadFile(dir_ / "out/M.TXT"), "old mono") << run.err;
    EXPECT_EQ(ReadFile(dir_ / "out/A.ANS"), "old ansi") << run.err;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace quorlen
