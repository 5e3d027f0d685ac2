// The board's history as nightly runs keep it: runs at once each add their days, a read that fails
// never passes for a history that is not there, and the log's first bytes are read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/history.h"
#include "support/board_folder.h"
#include "support/posix_runs.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::ReadFile;
using testing::RunSetting;
using testing::StartedRun;
using testing::WriteFile;

// A night's log of one call on the day `day` after 1994-01-01.
std::string NightOf(int day) {
  const std::string iso = DateOfDayNumber(DayNumber("1994-01-01") + day);
  return "Connect at 2400 baud on Node 1\r\nCall 1 for the Day.\r\nBOB logged off at " +
         iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-94 13:05.\r\n";
}

class HistoryRuns : public testing::BoardFolder {
 protected:
  void SetUp() override {
    Configure();
    OldBulletins();
    WriteFile(dir_ / "CALLER.LOG", testing::kLog);
  }
  // A run under strace, failing calls on the file the run names `name` as `inject` says (strace
  // knows the file by the name the run gives it).
  testing::BinaryRun RunFailing(const std::string& name, const std::string& inject,
                                const std::vector<std::string>& arguments,
                                std::initializer_list<std::string> more = {}) {
    RunSetting traced = testing::UnderStrace({"-P", name, "-e", "inject=" + inject});
    traced.wrapper.insert(traced.wrapper.end(), more);
    auto run = Run(arguments, traced);
    // What strace says of the name it was given.
    if (const std::size_t said = run.err.find("strace: Requested path");
        said != std::string::npos) {
      run.err.erase(0, run.err.find('\n', said) + 1);
    }
    return run;
  }
};

// A hundred nights' runs at once, each in a folder of its own with a log of its own and one
// history beside them: every night's day is there, once.
TEST_F(HistoryRuns, RunsAtOnceEachAddTheirDays) {
  constexpr int kRuns = 100;
  std::vector<std::unique_ptr<StartedRun>> runs;
  for (int night = 0; night < kRuns; ++night) {
    const std::string folder = dir_ / ("node" + std::to_string(night));
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n");
    WriteFile(folder + "/CALLER.LOG", NightOf(night));
    runs.push_back(std::make_unique<StartedRun>(
        folder, std::vector<std::string>{"-q", "--history", "../h.csv", "CALLER.LOG"}));
  }
  for (auto& run : runs) {
    const auto ended = run->Wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
  }
  // Each night's log is three rows: its lines before its record, the call, and the log's end;
  // each night's day holds its call, once.
  const std::vector<std::string> rows = testing::ReadLines(dir_ / "h.csv");
  ASSERT_EQ(rows.size(), 3 * kRuns + 1u);
  std::map<std::string, int> calls;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    const std::size_t date_end = rows[row].find(',');
    const std::size_t calls_at = rows[row].find(',', date_end + 1) + 1;
    calls[rows[row].substr(0, date_end)] += std::stoi(rows[row].substr(calls_at));
  }
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kRuns));
  for (const auto& [date, count] : calls) EXPECT_EQ(count, 1) << date;
}

// A read of the history that fails, or comes back short, or a look at it that says it is not
// there, or an open that says so: the history is never taken for none, and every old file stays.
TEST_F(HistoryRuns, FailingReadsNeverPassForNoHistory) {
  if (const std::string why = testing::WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(Run({"-q", "--history", "h.csv", "CALLER.LOG"}).status, 0);
  WriteFile(dir_ / "CALLER.LOG", NightOf(300));
  const std::string history = ReadFile(dir_ / "h.csv");
  const struct {
    const char* inject;
    int status;
    std::string err;
  } cases[] = {
      {"read:retval=0:when=1", 57,
       "it holds " + std::to_string(history.size()) + " bytes, and reading it gave 0"},
      {"read:retval=7:when=1", 57, "it holds " + std::to_string(history.size()) + " bytes, and"},
      {"fstat,newfstatat:error=EIO:when=1+", 57, "Input/output error"},
      {"read:error=EIO:when=1", 57, "Input/output error"},
      {"openat:error=ENOENT:when=2+", 57, "looking at it failed"},
      {"newfstatat,lstat,statx:error=ENOENT:when=1+", 57, "looking at it failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inject);
    OldBulletins();
    const auto run = RunFailing("h.csv", c.inject, {"-q", "--history", "h.csv", "CALLER.LOG"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find("h.csv (history, --history): "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir_ / "h.csv"), history);
    ExpectOldBulletins();
  }
  // One look that misses it is looked again, and the night's day joins the others.
  for (const char* missed : {"openat:error=ENOENT:when=1", "newfstatat:error=ENOENT:when=1"}) {
    SCOPED_TRACE(missed);
    WriteFile(dir_ / "h.csv", history);
    const auto run = RunFailing("h.csv", missed, {"-q", "--history", "h.csv", "CALLER.LOG"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadLines(dir_ / "h.csv").size(), 7u);
  }
}

TEST_F(HistoryRuns, EmptyFileWhereTheHistoryWasIsRefused) {
  WriteFile(dir_ / "h.csv", "");
  const auto run = Run({"-q", "--history", "h.csv", "CALLER.LOG"});
  EXPECT_EQ(run.status, 54);
  EXPECT_EQ(run.err,
            "quorlen: Bad file mode (error 54): h.csv (history, --history): it is empty, where a "
            "history holds at least its header; remove it to begin a new history, or name "
            "another\n");
  EXPECT_EQ(ReadFile(dir_ / "h.csv"), "");
  ExpectOldBulletins();
}

// Read in parts, the log's first bytes are read whole, or the run ends: a short read would make
// them another log's.
TEST_F(HistoryRuns, LogsFirstBytesReadShortEndTheRun) {
  if (const std::string why = testing::WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  std::string log;
  while (log.size() < (20u << 20)) log += testing::kLog;
  WriteFile(dir_ / "CALLER.LOG", log);
  for (const char* inject : {"pread64:retval=0:when=1", "pread64:error=EIO:when=1"}) {
    SCOPED_TRACE(inject);
    const auto run = RunFailing("CALLER.LOG", inject, {"-q", "--history", "h.csv", "CALLER.LOG"},
                                {"-E", "QUORLEN_THREADS=8"});
    EXPECT_EQ(run.status, 57) << run.err;
    EXPECT_TRUE(
        run.err.starts_with("quorlen: Device I/O error (error 57): CALLER.LOG (caller log): "))
        << run.err;
    EXPECT_FALSE(testing::FileExists(dir_ / "h.csv"));
    ExpectOldBulletins();
  }
}

// An old output that one look misses keeps its owner and mode: it is looked at again, and
// never replaced as if it were new.
TEST_F(HistoryRuns, OldOutputThatOneLookMissesKeepsItsOwnerAndMode) {
  if (const std::string why = testing::WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  ASSERT_EQ(chown((dir_ / "BULL.TXT").c_str(), 1234, 1234), 0);
  ASSERT_EQ(chmod((dir_ / "BULL.TXT").c_str(), 0640), 0);
  const auto run =
      RunFailing("BULL.TXT", "newfstatat,lstat,statx:error=ENOENT:when=1", {"CALLER.LOG"});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat st;
  ASSERT_EQ(stat((dir_ / "BULL.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1234u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(IsNewMono(ReadFile(dir_ / "BULL.TXT")));
}

// A history root's run made (a sudo import, say) is the board's user's no more: that user's run
// says whose it is and what to do, and the history stays.
TEST_F(HistoryRuns, HistoryOfAnotherUserSaysWhoseItIs) {
  if (const std::string why = testing::WhyNoOtherUser(dir_.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(Run({"-q", "--history", "h.csv", "CALLER.LOG"}).status, 0);
  const std::string history = ReadFile(dir_ / "h.csv");
  for (const char* file : {"", "/BULL.TXT", "/BULL.ANS", "/CALLER.LOG", "/quorlen.cfg"}) {
    ASSERT_EQ(chown((dir_.path() + file).c_str(), 1234, 1234), 0);
  }
  ASSERT_EQ(chmod((dir_ / "h.csv").c_str(), 0664), 0);
  const auto run = Run({"-q", "--history", "h.csv", "CALLER.LOG"},
                       testing::AsOtherUser(dir_.path(), 1234, 1234));
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.err,
            "quorlen: Path/File access error (error 75): h.csv (history, --history): Permission "
            "denied; it is owned by root: run quorlen as that user, or give it to uid 1234\n");
  EXPECT_EQ(ReadFile(dir_ / "h.csv"), history);
}

}  // namespace
}  // namespace quorlen
