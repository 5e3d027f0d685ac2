// The whole run on a host of the tests' own: files in memory, standard streams written down.
#include "driver/program_run.h"

#include <gtest/gtest.h>

#include <utility>

#include "analysis/counters.h"
#include "support/fake_host.h"
#include "support/night_log.h"

namespace quorlen {
namespace {

using testing::kLog;
using testing::kScreenOfLog;

// The run on a host whose files are in memory: each bulletin is its lines, each ended by CR LF,
// and nothing else.
TEST(ProgramRunOnAHost, BulletinFilesAreTheirLinesEachEndedByCrLf) {
  testing::FakeHost host;
  host.memory_.Put("quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n3\r\n");
  host.memory_.Put("caller.log", kLog);
  EXPECT_EQ(RunOnHost({"caller.log"}, host), 0);
  EXPECT_EQ(host.err, "");
  EXPECT_EQ(host.out, kScreenOfLog);
  EXPECT_EQ(host.memory_.Listing(), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
  for (const auto& [name, lines] : {std::pair{"BULL.TXT", 34}, std::pair{"BULL.ANS", 36}}) {
    SCOPED_TRACE(name);
    const std::string file = host.memory_.Get(name);
    EXPECT_TRUE(file.ends_with("@PAUSE@\r\n"));
    std::size_t ends = 0;
    for (std::size_t at = 0; at < file.size(); ++at) {
      if (file[at] == '\r') {
        ASSERT_EQ(file[at + 1], '\n');
        ++ends;
        ++at;
      } else {
        ASSERT_NE(file[at], '\n');
      }
    }
    EXPECT_EQ(ends, static_cast<std::size_t>(lines));
  }
}

// Each counter of the one table is counted by its phrases, is a member of the JSON file by its
// name, and has its row on the page, a connect rate's in the chart of the rates: a counter added
// to the table needs no other edit.
TEST(ProgramRunOnAHost, EveryCounterOfTheTableIsCountedNamedAndShown) {
  testing::FakeHost host;
  host.memory_.Put("quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n3\r\n");
  // The counter of row k is raised by k + 1 lines for each of its phrases, a phrase a line.
  std::string log;
  for (const CounterRow& row : kCounters) {
    for (const std::string_view phrase : row.phrases) {
      if (phrase.empty()) continue;
      for (int line = 0; line <= row.counter; ++line) log += "x " + std::string(phrase) + " y\r\n";
    }
  }
  host.memory_.Put("caller.log", log);
  ASSERT_EQ(RunOnHost({"--json", "f.json", "--html", "p.html", "caller.log"}, host), 0) << host.err;
  const std::string json = host.memory_.Get("f.json");
  const std::string page = host.memory_.Get("p.html");
  for (const CounterRow& row : kCounters) {
    SCOPED_TRACE(std::string(row.name));
    const int phrases = row.phrases.texts[1].empty() ? 1 : 2;
    const std::string count = std::to_string((row.counter + 1) * phrases);
    EXPECT_NE(json.find("\"" + std::string(row.name) + "\": " + count), std::string::npos);
    const std::string shown = row.rate ? "<th scope=\"row\">" + std::string(row.name.substr(5)) +
                                             "</th><td><span " + "class=\"bar\" style=\"width:calc("
                                       : "<th scope=\"row\">" + std::string(row.label) +
                                             "</th><td class=\"n\">" + count + "</td>";
    EXPECT_EQ(page.find(shown) != std::string::npos, row.page_row != 0);
    if (row.rate) {
      EXPECT_NE(page.find("data-count=\"" + count + "\"></span>" + count + "</td>"),
                std::string::npos);
    }
  }
}

TEST(ProgramRunOnAHost, ConsoleFollowsTermAndNoColor) {
  const struct {
    std::string term;
    std::string no_color;
    bool drawn;
    bool coloured;
  } cases[] = {
      {"xterm", "", true, true},
      {"xterm", "1", true, false},
      {"dumb", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term + " " + c.no_color);
    testing::FakeHost host;
    host.output.terminal = true;
    host.environment["TERM"] = c.term;
    host.environment["NO_COLOR"] = c.no_color;
    host.memory_.Put("quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n3\r\n");
    host.memory_.Put("caller.log", kLog);
    EXPECT_EQ(RunOnHost({"caller.log"}, host), 0);
    EXPECT_EQ(host.out.find("\x1b[") != std::string::npos, c.drawn);
    EXPECT_EQ(host.out.find("\x1b[0;") != std::string::npos, c.coloured);
  }
}

// Files where another night's run, in the folder of its own log, finishes writing the history
// just as this run's lock on the history's folder is granted: it waited for that run's lock.
class FilesWhereAnotherRunEndsAtTheLock : public testing::MemoryFiles {
 public:
  explicit FilesWhereAnotherRunEndsAtTheLock(std::string history) : history_(std::move(history)) {}

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    if (!history_.empty()) Put("h.csv", std::exchange(history_, {}));
    return MemoryFiles::LockDirectory(directory, patience);
  }

 private:
  std::string history_;
};

// The history is read only once the run holds the lock, so the day that the run before it added
// is there, and this night's day joins it.
TEST(ProgramRunOnAHost, HistoryIsReadOnceTheLockIsHeld) {
  testing::FakeHost other;
  other.memory_.Put("quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n3\r\n");
  other.memory_.Put("caller.log",
                    "Connect at 2400 baud on Node 2\r\nCall 1 for the Day.\r\n"
                    "ANN logged off at 08-27-94 10:00.\r\n");
  ASSERT_EQ(RunOnHost({"-q", "--history", "h.csv", "caller.log"}, other), 0) << other.err;

  FilesWhereAnotherRunEndsAtTheLock files(other.memory_.Get("h.csv"));
  testing::FakeHost host(files);
  files.Put("quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n3\r\n");
  files.Put("caller.log", kLog);
  ASSERT_EQ(RunOnHost({"-q", "--history", "h.csv", "caller.log"}, host), 0) << host.err;
  const std::string history = files.Get("h.csv");
  EXPECT_NE(history.find("\n1994-08-26,"), std::string::npos) << history;
  EXPECT_NE(history.find("\n1994-08-27,"), std::string::npos) << history;
}

}  // namespace
}  // namespace quorlen
