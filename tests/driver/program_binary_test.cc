// Whole runs of the built program in a board's folder, standard output redirected: the screen
// text, the bulletins and the web outputs, every failure with its number and one line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "analysis/history.h"
#include "support/board_folder.h"
#include "support/board_log.h"
#include "support/host_reasons.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quorlen {
namespace {

using testing::FileExists;
using testing::ListDirectory;
using testing::ReadFile;
using testing::RunQuorlen;
using testing::TempDir;
using testing::WriteFile;

using ProgramRun = testing::BoardFolder;
using testing::kBanner;
using testing::kLog;
using testing::kNoDate;
using testing::kScreenOfLog;

// The reference run: one log, no options, and both bulletins checked at their two ends, where a
// lost line or a wrong line end would show.
TEST_F(ProgramRun, FullRunWritesTheScreenTextAndBothBulletins) {
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  const auto run = Run({"caller.log"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kScreenOfLog);
  const std::string mono = ReadFile(dir_ / "BULL.TXT");
  // The log covers one day, so the title gives the same date twice; the byte after the line end is
  // the corner of the frame's top border.
  EXPECT_TRUE(mono.starts_with("  Example: Statistics 08-26-94 to 08-26-94\r\n\xC9"));
  EXPECT_TRUE(mono.ends_with("\r\n \r\n@PAUSE@\r\n"));
  // The count is padded to its full column, so "Calls" stays in place however many digits the
  // figure has.
  EXPECT_NE(mono.find("Total Calls : 1         Calls       1200 Baud: 0       "),
            std::string::npos);
  const std::string ansi = ReadFile(dir_ / "BULL.ANS");
  EXPECT_TRUE(ansi.starts_with("\x1b@CLS@\r\n\x1b[40m"));
  EXPECT_TRUE(ansi.ends_with("\x1b[35H\x1b[0m@PAUSE@\r\n"));
  // The exact listing also proves that no temporary file is left behind.
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

TEST_F(ProgramRun, FailuresEndWithTheirNumberAndOneLine) {
  const struct {
    std::string name;
    std::string config;  // empty: no quorlen.cfg
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
    {"no configuration",
     "",
     {"caller.log"},
     53,
     "",
     "quorlen: File not found (error 53): quorlen.cfg: " + testing::Reasons().missing_file +
         "; run quorlen in the directory that holds quorlen.cfg\n"},
    {"short configuration",
     "Example\r\nBULL.TXT\r\n",
     {"caller.log"},
     62,
     "",
     "quorlen: Input past end of file (error 62): quorlen.cfg: it must hold four lines "
     "(title, MONO path, ANSI path, node count)\n"},
    {"node count out of range",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n40000\r\n",
     {"caller.log"},
     6,
     "",
     "quorlen: Overflow (error 6): quorlen.cfg: the node count on line 4 lies outside -32768 to "
     "32767\n"},
    {"empty argument",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"  "},
     52,
     kBanner,
     "quorlen: Bad file name or number (error 52): no caller log named (caller log)\n"},
    {"missing log",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"nolog.txt"},
     53,
     kBanner,
     "quorlen: File not found (error 53): nolog.txt (caller log): " +
         testing::Reasons().missing_file + "\n"},
    {"missing directory of the log",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"nodir/caller.log"},
     76,
     kBanner,
     "quorlen: Path not found (error 76): nodir/caller.log (caller log): " +
         testing::Reasons().missing_directory + "; check the path\n"},
    // The log's path is every word after the options, as DOS's command tail is.
    {"an option after the log",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"caller.log", "-q"},
     53,
     kBanner,
     "quorlen: File not found (error 53): caller.log -q (caller log): " +
         testing::Reasons().missing_file +
         "; options go before the caller log, and \"-q\" came after it\n"},
    {"missing directory of a path on the command line",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"-q", "--html", "nodir/p.html", "caller.log"},
     76,
     "",
     "quorlen: Path not found (error 76): nodir/p.html (HTML page, --html): " +
         testing::Reasons().missing_directory +
         "; create the directory or give --html another path\n"},
    {"log is a directory",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"logs"},
     75,
     kBanner,
     "quorlen: Path/File access error (error 75): logs (caller log): " +
         testing::Reasons().directory_opened + "\n"},
    {"log path refused",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"a*b"},
     64,
     kBanner,
     "quorlen: Bad file name (error 64): a*b (caller log)\n"},
#if defined(_WIN32)
    // Windows users type /X for options: one that is none is a path, and said to be no option.
    {"a slash word that is no option",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"/H"},
     53,
     kBanner,
     "quorlen: File not found (error 53): /H (caller log): " + testing::Reasons().missing_file +
         "; \"/H\" is no option; quorlen /? lists them\n"},
    {"a slash option before the log",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"/Q", "nolog.txt"},
     53,
     "",
     "quorlen: File not found (error 53): nolog.txt (caller log): " +
         testing::Reasons().missing_file + "\n"},
#endif
    // A path that would set the sysop's window title is shown escaped.
    {"log path with control bytes",
     "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n",
     {"\x1b]0;T\x07"},
     64,
     kBanner,
     "quorlen: Bad file name (error 64): \\x1b]0;T\\x07 (caller log)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.config.empty()) WriteFile(dir / "quorlen.cfg", c.config);
    WriteFile(dir / "caller.log", kLog);
    std::filesystem::create_directory(dir / "logs");
    WriteFile(dir / "BULL.TXT", "old mono");
    const auto run = RunQuorlen(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "old mono");
  }
}

// Two logs without a usable day, told apart by their error: one with a connection but no "Call 1
// for the Day." line divides by zero (11), an empty one overflows (6). Both must fail before a
// bulletin is replaced.
TEST_F(ProgramRun, LogWithoutFirstCallOfTheDayTouchesNoBulletin) {
  Configure();
  OldBulletins();
  WriteFile(dir_ / "caller.log", "Connect at 2400 baud\r\n");
  auto run = Run({"caller.log"});
  EXPECT_EQ(run.status, 11);
  // The screen text goes one step further here than for the empty log below, which ends right
  // after the banner.
  EXPECT_EQ(run.out, kBanner + kNoDate);
  EXPECT_EQ(run.err,
            "quorlen: Division by zero (error 11): caller.log (caller log): it holds no \"Call 1 "
            "for the Day.\" line\n");
  ExpectOldBulletins();
  // An empty file is there and can be opened, so this is not the missing log of error 53.
  WriteFile(dir_ / "caller.log", "");
  run = Run({"caller.log"});
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(run.out, kBanner);
  EXPECT_EQ(run.err,
            "quorlen: Overflow (error 6): caller.log (caller log): it holds no call yet (no \"Call "
            "1 for the Day.\" line)\n");
  ExpectOldBulletins();
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// The MONO path is good and the ANSI path is not. The screen shows that both bulletins were begun,
// yet the old MONO file must survive: neither file may be replaced until the new text of both can
// be put in place.
TEST_F(ProgramRun, UnusableAnsiPathLeavesBothOldBulletins) {
  Configure("BULL.TXT", "nodir/BULL.ANS");
  OldBulletins();
  WriteFile(dir_ / "caller.log", kLog);
  const auto run = Run({"caller.log"});
  EXPECT_EQ(run.status, 76);
  // Both lines must be there, the ANSI one last: the failure comes after the MONO bulletin has
  // been begun.
  EXPECT_TRUE(run.out.ends_with("Creating MONO Bulletin!\r\nCreating ANSI Bulletin!\r\n"));
  EXPECT_EQ(
      run.err,
      "quorlen: Path not found (error 76): nodir/BULL.ANS (ANSI bulletin, quorlen.cfg line 3): " +
          testing::Reasons().missing_directory + "; create the directory or correct that line\n");
  ExpectOldBulletins();
  // The new MONO text must not stay behind under a temporary name either.
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg");
}

// The counterpart for the MONO path: the run must end before it announces that bulletin, and must
// not go on to write the ANSI one.
TEST_F(ProgramRun, UnusableMonoPathEndsBeforeRowThirteen) {
  for (const std::string mono : {"", "sub", "nodir/X.TXT"}) {
    SCOPED_TRACE(mono);
    TempDir dir;
    // Makes the path "sub" an existing directory, which cannot be written as a file.
    std::filesystem::create_directory(dir / "sub");
    WriteFile(dir / "quorlen.cfg", "Example\r\n" + mono + "\r\nBULL.ANS\r\n4\r\n");
    WriteFile(dir / "caller.log", kLog);
    const auto run = RunQuorlen(dir.path(), {"caller.log"});
    // An empty path is a bad file name (52), a directory in the file's place an access error (75),
    // and a file in a missing directory a path not found (76).
    EXPECT_EQ(run.status, mono.empty() ? 52 : mono == "sub" ? 75 : 76);
    EXPECT_FALSE(run.out.ends_with("Creating MONO Bulletin!\r\n"));
    EXPECT_FALSE(FileExists(dir / "BULL.ANS"));
  }
}

// BULL.TXT and bull.txt count as one file even where the file system tells capitals from small
// letters. The ANSI bulletin is written second and so replaces the MONO one, under the name first
// used.
TEST_F(ProgramRun, SamePathForBothEndsWithTheAnsiBulletin) {
  Configure("BULL.TXT", "bull.txt");
  WriteFile(dir_ / "caller.log", kLog);
  EXPECT_EQ(Run({"caller.log"}).status, 0);
  EXPECT_TRUE(ReadFile(dir_ / "BULL.TXT").starts_with("\x1b@CLS@"));
  // One bulletin, spelled as on the MONO line; a second file bull.txt would show here.
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.TXT caller.log quorlen.cfg");
}

// Makes both bulletins from files with DOS line ends, then again from the same texts with bare
// line feeds. Screen and bulletins must come out the same, byte for byte.
TEST_F(ProgramRun, UnixLineEndsReadLineByLine) {
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  ASSERT_EQ(Run({"caller.log"}).status, 0);
  // Kept before the second run, which writes over both files.
  const std::string mono = ReadFile(dir_ / "BULL.TXT");
  const std::string ansi = ReadFile(dir_ / "BULL.ANS");
  // Takes the text by value, so that kLog itself keeps its carriage returns for the other tests.
  const auto unix_text = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  WriteFile(dir_ / "quorlen.cfg", "Example\nBULL.TXT\nBULL.ANS\n4\n");
  WriteFile(dir_ / "caller.log", unix_text(kLog));
  const auto run = Run({"caller.log"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kScreenOfLog);
  // The line ends of the input must not leak into the output: the bulletins keep their carriage
  // returns although neither input file has one now.
  EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), mono);
  EXPECT_EQ(ReadFile(dir_ / "BULL.ANS"), ansi);
}

// Names that differ only in case are two files on POSIX systems alone.
#if !defined(_WIN32)
TEST_F(ProgramRun, LogIsOpenedAsTypedBeforeItsUpperCaseName) {
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  // The two logs end differently, so the exit status tells which one was opened: 0 for caller.log,
  // 11 for CALLER.LOG.
  WriteFile(dir_ / "CALLER.LOG", "Connect at 2400 baud\r\n");  // no day: error 11
  EXPECT_EQ(Run({"caller.log"}).status, 0);
  // No file has this spelling, so the upper-case name is tried, and that finds the log without a
  // day.
  EXPECT_EQ(Run({"Caller.log"}).status, 11);
  EXPECT_EQ(Run({"CALLER.LOG"}).status, 11);
}

#endif  // !defined(_WIN32)

TEST_F(ProgramRun, OptionsAnswerWithoutARun) {
  // No quorlen.cfg here: the options and a missing argument need none.
  const std::string usage =
      "Usage: quorlen [-q] [--html PAGE] [--json FILE] [--history FILE]\n"
      "               [--period DAYS MONO ANSI]... CALLER.LOG\n";
  const std::string refused = "quorlen: Bad file name or number (error 52): ";
#if defined(_WIN32)
  const std::string help = "; try quorlen /?\n";
#else
  const std::string help = "; try `quorlen --help`\n";
#endif
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out_start;
    std::string err_start;
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"-q", "--help"}, 0, usage, ""},
      {{"--version"}, 0, "quorlen 2.1\n", ""},
      {{"-V"}, 0, "quorlen 2.1\n", ""},
      // A command line that cannot be run is one line, and the way to the usage.
      {{}, 52, "", refused + "no caller log named" + help},
      {{"-q"}, 52, "", refused + "no caller log named" + help},
      {{"--bogus"}, 52, "", refused + "--bogus: no such option" + help},
      {{"-x", "caller.log"}, 52, "", refused + "-x: no such option" + help},
      {{"--html"}, 52, "", refused + "--html: a file's path must follow" + help},
      {{"--json=", "caller.log"}, 52, "", refused + "--json=: a file's path must follow" + help},
      {{"--html", "p.html"}, 52, "", refused + "no caller log named" + help},
      // As getopt_long reads them: a long option by any beginning only it has, short ones
      // together in one word.
      {{"--vers"}, 0, "quorlen 2.1\n", ""},
      {{"-qV"}, 0, "quorlen 2.1\n", ""},
      {{"-qh"}, 0, usage, ""},
      {{"--qui", "--hist", "h.csv", "--js=j.json"}, 52, "", refused + "no caller log named" + help},
      {{"--hist"}, 52, "", refused + "--hist: a file's path must follow" + help},
      {{"--h", "caller.log"},
       52,
       "",
       refused + "--h: it may be any of --help, --html, --history" + help},
      {{"-qx", "caller.log"}, 52, "", refused + "-qx: -x is no option" + help},
      // A period's days, then its two bulletins, over the history alone.
      {{"--period", "7", "M.TXT"},
       52,
       "",
       refused + "--period: the MONO and the ANSI bulletin's paths must follow DAYS" + help},
      {{"--period=0", "M.TXT", "M.ANS", "caller.log"},
       52,
       "",
       refused + "--period=0: DAYS must be a whole number of days from 1 to 100000, or all" + help},
      {{"--period", "week", "M.TXT", "M.ANS", "caller.log"},
       52,
       "",
       refused + "--period: DAYS must be a whole number of days from 1 to 100000, or all" + help},
      {{"--period", "all", "M.TXT", "M.ANS", "caller.log"},
       52,
       "",
       refused + "--period: it needs --history FILE, whose days it sums" + help},
      {{"--quiet=yes", "caller.log"},
       52,
       "",
       refused + "--quiet=yes: the option takes no value" + help},
      // After "--" every word is the log's path: here a log named --help, and no quorlen.cfg.
      {{"--", "--help"}, 53, "", "quorlen: File not found (error 53): quorlen.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << run.err;
    if (c.status == 52) {
      EXPECT_EQ(run.err, c.err_start);
    }
    EXPECT_EQ(run.out.empty(), c.out_start.empty());
    EXPECT_EQ(run.err.empty(), c.err_start.empty());
  }
#if defined(_WIN32)
  // Windows' own way to ask, and its own documents and statuses.
  for (const char* help_word : {"/?", "-?"}) EXPECT_EQ(Run({help_word}).out, Run({"--help"}).out);
  for (const char* version_word : {"/V", "/v"}) EXPECT_EQ(Run({version_word}).out, "quorlen 2.1\n");
  EXPECT_EQ(Run({"/q"}).err, refused + "no caller log named" + help);
  EXPECT_NE(Run({"--help"}).out.find("More in README.TXT."), std::string::npos);
  EXPECT_NE(Run({"--help"}).out.find("0xC000013A"), std::string::npos);
#else
  EXPECT_NE(Run({"--help"}).out.find("man quorlen"), std::string::npos);
#endif
  EXPECT_EQ(ListDirectory(dir_.path()), "");
}

#if !defined(_WIN32)
// An answer that standard output cannot take is a failure like any other.
TEST_F(ProgramRun, AnswerThatCannotBeWrittenIsAFullDisk) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    testing::RunSetting full;
    full.in_child = [] {
      const int device = open("/dev/full", O_WRONLY);
      dup2(device, 1);
    };
    const auto run = RunQuorlen(dir_.path(), {option}, full);
    EXPECT_EQ(run.status, 61);
    EXPECT_EQ(run.err,
              "quorlen: Disk full (error 61): standard output: the answer could not be written "
              "there\n");
  }
}

// The number of threads, set for benchmarks and tests, is a whole number or the run's error.
TEST_F(ProgramRun, ThreadCountIsAWholeNumber) {
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  // One value on each side of the range 1 to 256, a word, and a number with a letter after it,
  // which must not be read as 3.
  for (const char* threads : {"0", "two", "3x", "257"}) {
    SCOPED_TRACE(threads);
    testing::RunSetting set;
    // Set for the child alone, so the variable does not reach the runs of other tests.
    set.in_child = [threads] { setenv("QUORLEN_THREADS", threads, 1); };
    const auto run = RunQuorlen(dir_.path(), {"caller.log"}, set);
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "quorlen: Illegal function call (error 5): QUORLEN_THREADS=" +
                           std::string(threads) + ": it takes a whole number from 1 to 256\n");
  }
}

// The web outputs tell the time of the run; SOURCE_DATE_EPOCH sets it, so that two runs on one log
// write the same bytes. The bulletins, which tell no time, never read it.
TEST_F(ProgramRun, TimeOfTheRunIsSourceDateEpochsWhereItIsSet) {
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  const auto run_at = [&](const char* epoch, const std::vector<std::string>& arguments) {
    testing::RunSetting set;
    set.in_child = [epoch] { setenv("SOURCE_DATE_EPOCH", epoch, 1); };
    return RunQuorlen(dir_.path(), arguments, set);
  };
  const std::vector<std::string> web = {"-q", "--html", "p.html", "--json", "f.json", "caller.log"};
  ASSERT_EQ(run_at("1798171500", web).status, 0);
  const std::string page = ReadFile(dir_ / "p.html");
  const std::string json = ReadFile(dir_ / "f.json");
  EXPECT_NE(page.find(", made <time datetime=\"2026-12-25T04:05:00Z\">2026-12-25 04:05 UTC</time>"),
            std::string::npos);
  EXPECT_NE(json.find("\n  \"made_at\": \"2026-12-25T04:05:00Z\",\r\n"), std::string::npos);
  ASSERT_EQ(run_at("1798171500", web).status, 0);
  EXPECT_EQ(ReadFile(dir_ / "p.html"), page);
  EXPECT_EQ(ReadFile(dir_ / "f.json"), json);
  const auto malformed = run_at("12 o'clock", web);
  EXPECT_EQ(malformed.status, 5);
  EXPECT_EQ(malformed.err,
            "quorlen: Illegal function call (error 5): SOURCE_DATE_EPOCH=12 o'clock: it takes a "
            "whole number from 0 to 253402300799\n");
  EXPECT_EQ(ReadFile(dir_ / "p.html"), page);
  EXPECT_EQ(run_at("12 o'clock", {"-q", "caller.log"}).status, 0);
}

// Quiet, a run writes nothing on standard output, and its failures still on standard error.
TEST_F(ProgramRun, QuietRunWritesNothingOnStandardOutput) {
  // Covers both spellings of the option, --quiet on a run that succeeds and -q on one that fails.
  Configure();
  WriteFile(dir_ / "caller.log", kLog);
  auto run = Run({"--quiet", "caller.log"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // Quiet concerns the screen alone; the bulletins are still written.
  EXPECT_TRUE(ReadFile(dir_ / "BULL.ANS").starts_with("\x1b@CLS@\r\n"));
  run = Run({"-q", "missing.log"});
  EXPECT_EQ(run.status, 53);
  // Not even the banner appears, though a failure over the log otherwise comes after it.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quorlen: File not found (error 53): missing.log (caller log): " +
                         testing::Reasons().missing_file + "\n");
}
#endif

TEST_F(ProgramRun, SysopNameComesFromTheFifthLine) {
  const struct {
    std::string line4_on;
    std::string product_line;
  } cases[] = {
      {"4\r\nJane Doe\r\nnot read\r\n", "SysOp: Jane Doe\r\n"},
      {"4 nodes\r\n Jane \n", "SysOp:  Jane \r\n"},
      {"4,5\r\nJane\r\n", "SysOp: Jane\r\n"},
      {"4\r\n\r\n", "SysOp: The SysOp\r\n"},
      {"4", "SysOp: The SysOp\r\n"},
      {"4 nodes", "SysOp: The SysOp\r\n"},
  };
  WriteFile(dir_ / "caller.log", kLog);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line4_on);
    WriteFile(dir_ / "quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n" + c.line4_on);
    ASSERT_EQ(Run({"caller.log"}).status, 0);
    const std::string mono = ReadFile(dir_ / "BULL.TXT");
    // The line end is part of the searched text, so nothing may stand after the name.
    EXPECT_NE(mono.find("  Statistics by Quorlen (V 2.1)   " + c.product_line), std::string::npos);
  }
}

// A full disk and a read-only target, as POSIX systems make them.
#if !defined(_WIN32)
TEST_F(ProgramRun, FullDiskKeepsTheOldBulletins) {
  // Without root the test is skipped, not failed, as it needs a file system small enough to fill.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir disk;
  if (system(("mount -t tmpfs -o size=64k tmpfs " + disk.path()).c_str()) != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  WriteFile(disk / "BULL.TXT", "old mono");
  // With pages of 4 KiB the old bulletin takes one page and these 60 KiB take 15, which uses up
  // the 16 pages of the 64 KiB disk. The new bulletin finds no room.
  WriteFile(disk / "filler", std::string(60 * 1024, 'f'));
  // Both bulletins go to the small disk, while the log and quorlen.cfg stay in the ordinary folder
  // and can be read.
  Configure(disk / "BULL.TXT", disk / "BULL.ANS");
  std::string log;
  for (int i = 0; i < 200; ++i) log += kLog;
  WriteFile(dir_ / "caller.log", log);
  const auto run = Run({"caller.log"});
  // The listing and the old text are read before the disk is unmounted, because its files are gone
  // afterwards.
  const std::string listing = ListDirectory(disk.path());
  const std::string old = ReadFile(disk / "BULL.TXT");
  // Unmounted before the other checks, so that a failed one cannot leave the disk mounted.
  EXPECT_EQ(system(("umount " + disk.path()).c_str()), 0);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.err, "quorlen: Disk full (error 61): " + disk / "BULL.TXT" +
                         " (MONO bulletin, quorlen.cfg line 2): No space left on device\n");
  // The bytes still waiting fail again as the run ends: that error cannot be trapped.
  EXPECT_TRUE(
      run.out.ends_with("Creating MONO Bulletin!\r\n\r\nDisk full in line No line number in "
                        "module QUORLE21 at address 0000:0000\r\n"))
      << run.out;
  EXPECT_EQ(old, "old mono");
  // The unfinished new file must be removed as well, or a full disk would stay full.
  EXPECT_EQ(listing, "BULL.TXT filler");
}

TEST_F(ProgramRun, ReadOnlyTargetKeepsTheOldBulletin) {
  TempDir target;
  const bool root = geteuid() == 0;
  if (root && system(("mount -t tmpfs -o size=64k tmpfs " + target.path()).c_str()) != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  WriteFile(target / "BULL.TXT", "old mono");
  // Root may write any file, so the file system itself is made read-only for root.
  if (root) {
    ASSERT_EQ(system(("mount -o remount,ro " + target.path()).c_str()), 0);
  } else {
    chmod((target / "BULL.TXT").c_str(), 0444);
    chmod(target.path().c_str(), 0555);
  }
  Configure(target / "BULL.TXT", "BULL.ANS");
  WriteFile(dir_ / "caller.log", kLog);
  const auto run = Run({"caller.log"});
  const std::string old = ReadFile(target / "BULL.TXT");
  const std::string listing = ListDirectory(target.path());
  if (root) {
    EXPECT_EQ(system(("umount " + target.path()).c_str()), 0);
  }
  chmod(target.path().c_str(), 0755);
  EXPECT_EQ(run.status, root ? 70 : 75);
  EXPECT_FALSE(run.out.ends_with("Creating MONO Bulletin!\r\n"));
  EXPECT_EQ(old, "old mono");
  EXPECT_EQ(listing, "BULL.TXT");
}

#else
// A bulletin with its read-only attribute set says so, and how to clear it, not that its folder
// must allow new files.
TEST_F(ProgramRun, ReadOnlyTargetKeepsTheOldBulletin) {
  Configure();
  OldBulletins();
  SetFileAttributesW(std::filesystem::path(dir_ / "BULL.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(dir_ / "caller.log", kLog);
  const auto run = Run({"caller.log"});
  SetFileAttributesW(std::filesystem::path(dir_ / "BULL.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.status, 75);
  EXPECT_TRUE(run.err.starts_with(
      "quorlen: Path/File access error (error 75): BULL.TXT (MONO bulletin, quorlen.cfg line 2): "))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(
      "; it is read-only: clear its read-only attribute (attrib -r) to let quorlen replace it\n"))
      << run.err;
  ExpectOldBulletins();
}
#endif  // !defined(_WIN32)

// quorlen.cfg naming one file twice, by two spellings: it is written twice, and the ANSI
// bulletin, written last, is what stays; nothing else is left beside it.
TEST_F(ProgramRun, OneFileNamedTwiceByAnySpellingKeepsTheAnsiBulletin) {
  WriteFile(dir_ / "caller.log", kLog);
  std::filesystem::create_directory(dir_ / "OTHER");
  // A first run with two separate names yields the ANSI bulletin on its own, the text that the
  // shared file must hold in the cases below.
  Configure("OTHER/M.TXT", "OTHER/A.ANS");
  ASSERT_EQ(Run({"caller.log"}).status, 0);
  const std::string ansi = ReadFile(dir_ / "OTHER/A.ANS");
  ASSERT_TRUE(ansi.starts_with("\x1b@CLS@\r\n"));
  // Removed so that the listings below hold nothing but the files of the cases.
  std::filesystem::remove_all(dir_ / "OTHER");
  std::filesystem::create_directory(dir_ / "SUB");
#if !defined(_WIN32)
  std::filesystem::create_directory_symlink(".", dir_ / "HERE");
  std::filesystem::create_symlink("MONO.TXT", dir_ / "LINK.TXT");
#endif
  // The spellings differ by "./", a detour through SUB, a doubled separator, the case of the
  // letters, or a link. Comparing the two texts would find only the first pair equal.
  const struct {
    const char* mono;
    const char* ansi;
  } spellings[] = {
    {"MONO.TXT", "MONO.TXT"},
    {"MONO.TXT", "./MONO.TXT"},
    {"MONO.TXT", "SUB/../MONO.TXT"},
    {"MONO.TXT", ".//MONO.TXT"},
    {"mono.txt", "./MONO.TXT"},
#if !defined(_WIN32)
    {"MONO.TXT", "LINK.TXT"},
    {"HERE/MONO.TXT", "MONO.TXT"},
#endif
  };
  // Each spelling is tried with and without an old file, because two names of a file that does not
  // exist yet cannot be matched by looking the file up.
  for (const bool old_file : {false, true}) {
    for (const auto& spelling : spellings) {
      SCOPED_TRACE(std::string(spelling.mono) + " and " + spelling.ansi +
                   (old_file ? ", old file there" : ""));
      // Clears what the case before left; removing a name that is not there is no error.
      std::filesystem::remove(dir_ / "MONO.TXT");
      std::filesystem::remove(dir_ / "mono.txt");
      if (old_file) WriteFile(dir_ / "MONO.TXT", "old");
      // For mono.txt with ./MONO.TXT the file is called mono.txt if nothing was there, and
      // MONO.TXT if the old file was.
      Configure(spelling.mono, spelling.ansi);
      const auto run = Run({"caller.log"});
      EXPECT_EQ(run.status, 0) << run.err;
      // A file not there yet is named as it was first written; one there keeps its name.
      const std::string stays =
          old_file || std::string(spelling.mono) != "mono.txt" ? "MONO.TXT" : "mono.txt";
      // With LINK.TXT as the ANSI path this also shows that the text goes to the file behind the
      // link. Comparing inside EXPECT_TRUE keeps two whole bulletins out of a failure message.
      EXPECT_TRUE(ReadFile(dir_ / stays) == ansi);
      // The listing would betray a second file under the other spelling, or a temporary one.
      const std::string listing = ListDirectory(dir_.path());
#if !defined(_WIN32)
      EXPECT_EQ(listing, stays == "MONO.TXT" ? "HERE LINK.TXT MONO.TXT SUB caller.log quorlen.cfg"
                                             : "HERE LINK.TXT SUB caller.log mono.txt quorlen.cfg");
#else
      EXPECT_EQ(listing, stays == "MONO.TXT" ? "MONO.TXT SUB caller.log quorlen.cfg"
                                             : "SUB caller.log mono.txt quorlen.cfg");
#endif
    }
  }
}

// The page and the JSON file are replaced together with both bulletins: one that cannot be
// written leaves all the old files, and its diagnostic names it by its option.
TEST_F(ProgramRun, WebOutputThatCannotBeWrittenLeavesEveryOldFile) {
  // The first run can write everything except the JSON file, and that one failure must hold back
  // the page and both bulletins. The second run leaves the JSON file out and replaces the rest.
  Configure();
  OldBulletins();
  WriteFile(dir_ / "caller.log", kLog);
  WriteFile(dir_ / "stats.html", "old page");
  // The page comes first and its path is good, so an early replacement of the page would be seen.
  auto run = Run({"--html", "stats.html", "--json", "nodir/stats.json", "caller.log"});
  EXPECT_EQ(run.status, 76);
  EXPECT_TRUE(
      run.err.starts_with("quorlen: Path not found (error 76): nodir/stats.json (JSON "
                          "file, --json): "))
      << run.err;
  EXPECT_TRUE(run.err.ends_with("; create the directory or give --json another path\n")) << run.err;
  ExpectOldBulletins();
  EXPECT_EQ(ReadFile(dir_ / "stats.html"), "old page");
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log quorlen.cfg stats.html");
  // Also covers the form with the path joined to the option by "=".
  run = Run({"--html=stats.html", "caller.log"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir_ / "stats.html").starts_with("<!DOCTYPE html>\r\n"));
  EXPECT_TRUE(ReadFile(dir_ / "BULL.ANS").starts_with("\x1b@CLS@\r\n"));
}

// An output that names an input, or an output before it, by any spelling or link, is refused before
// the scan, and every file stays as it was: above all the caller log, which nothing can rebuild.
TEST(ProgramRunOutputs, OutputThatNamesAnotherFileIsRefusedBeforeTheScan) {
  // The three strings put the messages together, and cfg is the plain configuration that the cases
  // share; the last case swaps in one whose MONO bulletin is the log.
  const std::string refused = "quorlen: Bad file name or number (error 52): ";
  const std::string own_path = "; give it a path of its own\n";
  const std::string cfg = "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n";
  // err is compared whole. It names the refused output first, then the file it collides with, each
  // with its role, so a sysop can see which of the two to change.
  const struct {
    std::string name;
    std::string config;
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
    {"the log",
     cfg,
     {"--html", "CALLER.LOG", "CALLER.LOG"},
     refused + "CALLER.LOG (HTML page, --html): it names the same file as CALLER.LOG (caller log)" +
         own_path},
    {"the log, spelled otherwise",
     cfg,
     {"-q", "--html=./CALLER.LOG", "CALLER.LOG"},
     refused +
         "./CALLER.LOG (HTML page, --html): it names the same file as CALLER.LOG (caller "
         "log)" +
         own_path},
    {"the log in small letters",
     cfg,
     {"--json", "caller.log", "CALLER.LOG"},
     refused + "caller.log (JSON file, --json): it names the same file as CALLER.LOG (caller log)" +
         own_path},
    {"the log found as DOS finds it",
     cfg,
     {"--json", "CALLER.LOG", "Caller.Log"},
     refused + "CALLER.LOG (JSON file, --json): it names the same file as Caller.Log (caller log)" +
         own_path},
#if !defined(_WIN32)
    {"a link to the log",
     cfg,
     {"--html", "LINK", "CALLER.LOG"},
     refused + "LINK (HTML page, --html): it names the same file as CALLER.LOG (caller log)" +
         own_path},
#endif
    {"the configuration",
     cfg,
     {"--json", "quorlen.cfg", "CALLER.LOG"},
     refused + "quorlen.cfg (JSON file, --json): it names the same file as quorlen.cfg" + own_path},
    {"a bulletin",
     cfg,
     {"--html", "bull.txt", "CALLER.LOG"},
     refused +
         "bull.txt (HTML page, --html): it names the same file as BULL.TXT (MONO bulletin, "
         "quorlen.cfg line 2)" +
         own_path},
    {"the other output",
     cfg,
     {"--html", "same", "--json", "same", "CALLER.LOG"},
     refused + "same (JSON file, --json): it names the same file as same (HTML page, --html)" +
         own_path},
    {"the other output, not there yet, in capitals",
     cfg,
     {"--html", "NEW.OUT", "--json", "./new.out", "CALLER.LOG"},
     refused +
         "./new.out (JSON file, --json): it names the same file as NEW.OUT (HTML page, "
         "--html)" +
         own_path},
    {"a bulletin that names the log",
     "Example\r\ncaller.log\r\nBULL.ANS\r\n4\r\n",
     {"CALLER.LOG"},
     refused +
         "caller.log (MONO bulletin, quorlen.cfg line 2): it names the same file as "
         "CALLER.LOG (caller log)" +
         own_path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "quorlen.cfg", c.config);
    WriteFile(dir / "CALLER.LOG", kLog);
    WriteFile(dir / "BULL.TXT", "old mono");
    // An output of an earlier run, there for the case that gives one path to --html and --json.
    WriteFile(dir / "same", "old page");
#if !defined(_WIN32)
    // The target is relative to the link's own folder, so LINK leads to the log beside it.
    ASSERT_EQ(symlink("CALLER.LOG", (dir / "LINK").c_str()), 0);
#endif
    // Taken after the set-up, so that the comparison at the end finds files added as well as files
    // removed.
    const std::string before = ListDirectory(dir.path());
    const auto run = RunQuorlen(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 52);
    EXPECT_EQ(run.err, c.err);
    // The banner, and not a line read.
    EXPECT_TRUE(run.out == kBanner || run.out.empty()) << run.out;
    // The contents are compared too, since a log that had been overwritten would still have its
    // name in the listing.
    EXPECT_EQ(ReadFile(dir / "CALLER.LOG"), kLog);
    EXPECT_EQ(ReadFile(dir / "quorlen.cfg"), c.config);
    EXPECT_EQ(ReadFile(dir / "BULL.TXT"), "old mono");
    EXPECT_EQ(ReadFile(dir / "same"), "old page");
    EXPECT_EQ(ListDirectory(dir.path()), before);
  }
}

// A path that ends in a separator names a directory: a file of that name is not replaced.
TEST_F(ProgramRun, OutputPathEndingInASeparatorIsNoFile) {
  // A missing output would normally be created, and an existing p.html replaced. The separator at
  // the end forbids both, and the bulletins must wait as well.
  Configure();
  OldBulletins();
  WriteFile(dir_ / "caller.log", kLog);
  WriteFile(dir_ / "p.html", "old page");
  const auto run = Run({"--html", "p.html/", "caller.log"});
  // The status is checked in general here, and the wording below for POSIX systems, whose reason
  // is "Not a directory".
  EXPECT_NE(run.status, 0);
#if !defined(_WIN32)
  EXPECT_EQ(run.err,
            "quorlen: Path not found (error 76): p.html/ (HTML page, --html): Not a directory; "
            "create the directory or give --html another path\n");
#endif
  EXPECT_EQ(ReadFile(dir_ / "p.html"), "old page");
  ExpectOldBulletins();
  EXPECT_EQ(ListDirectory(dir_.path()), "BULL.ANS BULL.TXT caller.log p.html quorlen.cfg");
}

// Two names whose temporary files share a prefix are two files, each with its own bulletin.
TEST_F(ProgramRun, NamesWhoseNewFilesShareAPrefixAreTwoFiles) {
  // A clash between temporary files would let one bulletin overwrite the other or lose it, so both
  // files are checked for their own kind of text.
  WriteFile(dir_ / "caller.log", kLog);
  Configure("STEE93.TXT", "STAF3F.ANS");
  const auto run = Run({"caller.log"});
  EXPECT_EQ(run.status, 0) << run.err;
  // This ending, with a line of one blank before @PAUSE@, belongs to the MONO bulletin; the
  // clear-screen sequence below belongs to the ANSI one.
  EXPECT_TRUE(ReadFile(dir_ / "STEE93.TXT").ends_with("\r\n \r\n@PAUSE@\r\n"));
  EXPECT_TRUE(ReadFile(dir_ / "STAF3F.ANS").starts_with("\x1b@CLS@\r\n"));
  EXPECT_EQ(ListDirectory(dir_.path()), "STAF3F.ANS STEE93.TXT caller.log quorlen.cfg");
}

}  // namespace
}  // namespace quorlen

namespace quorlen {
namespace {

using testing::ReadFile;
using testing::RunQuorlen;
using testing::TempDir;
using testing::WriteFile;

// The board's history across logs: the example log's days, a log cut in the middle of a call and
// read as two, a history that is none of ours, and one the disk cannot take.
class HistoryNights : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "quorlen.cfg", "Example\r\nBULL.TXT\r\nBULL.ANS\r\n4\r\n");
    log_ = ReadFile(std::string(QUORLEN_EXAMPLES) + "/CALLER.LOG");
    WriteFile(dir_ / "CALLER.LOG", log_);
  }
  testing::BinaryRun Run(const std::vector<std::string>& arguments) {
    return RunQuorlen(dir_.path(), arguments);
  }
  // The "days" array of the JSON file that a run wrote.
  std::string DaysOf(const std::string& json) {
    const std::size_t from = json.find("  \"days\": [");
    return from == std::string::npos ? "" : json.substr(from);
  }

  TempDir dir_;
  std::string log_;
};

TEST_F(HistoryNights, ExampleLogGivesNineDaysThatAddUpToItsTotals) {
  const auto run = Run({"-q", "--history", "days.csv", "--json", "f.json", "CALLER.LOG"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The header, the lines before the first record (the first call's), the nine days, and the lines
  // after the last record: none, but the row says that the log ends there.
  const std::vector<std::string> rows = testing::ReadLines(dir_ / "days.csv");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_TRUE(rows[0].starts_with("date,source,calls,local_logons,baud_1200,"));
  EXPECT_TRUE(rows[1].starts_with("1994-08-01,")) << rows[1];
  EXPECT_TRUE(rows[1].ends_with(",,,")) << rows[1];
  for (int day = 1; day <= 9; ++day) {
    EXPECT_TRUE(rows[day + 1].starts_with("1994-08-0" + std::to_string(day) + ",")) << rows[day];
  }
  // The sums of the rows, column by column as the header names them, are the JSON file's own
  // figures: every counter's, and the calls of every hour.
  const auto fields = [](const std::string& row) {
    std::vector<std::string> split(1);
    for (const char c : row) {
      if (c == ',') {
        split.emplace_back();
      } else {
        split.back().push_back(c);
      }
    }
    return split;
  };
  const std::vector<std::string> header = fields(rows[0]);
  std::map<std::string, long long> sums;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    const std::vector<std::string> values = fields(rows[row]);
    ASSERT_EQ(values.size(), header.size()) << rows[row];
    for (std::size_t column = 2; column < header.size(); ++column) {
      if (!header[column].starts_with("first_") && !header[column].starts_with("last_")) {
        sums[header[column]] += std::stoll(values[column]);
      }
    }
  }
  const std::string json = ReadFile(dir_ / "f.json");
  const std::size_t counters = json.find("  \"counters\": {");
  ASSERT_NE(counters, std::string::npos);
  std::string hours;
  std::size_t counted = 0;
  for (const auto& [name, sum] : sums) {
    if (name.starts_with("hour_")) {
      hours += (hours.empty() ? "" : ", ") + std::to_string(sum);
    } else if (name != "calls") {
      ++counted;
      EXPECT_NE(json.find("    \"" + name + "\": " + std::to_string(sum), counters),
                std::string::npos)
          << name;
    }
  }
  EXPECT_EQ(counted, 38u);  // every counter
  EXPECT_NE(json.find("\"calls_by_hour\": [" + hours + "],"), std::string::npos) << hours;
}

// A period's bulletins are the bulletins' layout and arithmetic over the history's days: over all
// of a history of one log, that log's bulletins byte for byte; over its last days, those days.
TEST_F(HistoryNights, PeriodBulletinsAreThoseOfTheHistorysDays) {
  const auto run = Run({"-q", "--history", "h.csv", "--period", "all", "ALL.TXT", "ALL.ANS",
                        "--period", "2", "TWO.TXT", "TWO.ANS", "CALLER.LOG"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dir_ / "ALL.TXT"), ReadFile(dir_ / "BULL.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "ALL.ANS"), ReadFile(dir_ / "BULL.ANS"));
  EXPECT_TRUE(ReadFile(dir_ / "TWO.TXT").starts_with("  Example: Statistics 08-08-94 to 08-09-94"))
      << ReadFile(dir_ / "TWO.TXT").substr(0, 80);
  EXPECT_NE(ReadFile(dir_ / "TWO.ANS").find("08-08-94"), std::string::npos);
}

// Five weekly logs, read night by night as a rotation leaves them: the page names this log's
// figures as its own and shows the history's periods, months and weekdays; the bulletins over all
// of the history run from its first day to its last.
TEST_F(HistoryNights, FiveWeeksOfRotatedLogsShowTheHistorysPeriods) {
  for (int week = 0; week < 5; ++week) {
    const std::string first = DateOfDayNumber(DayNumber("2026-11-30") + 7 * week);
    WriteFile(dir_ / "CALLER.LOG", testing::BoardLog(7, week + 1, first.c_str()));
    const auto run = Run({"-q", "--history", "h.csv", "--html", "p.html", "--period", "all",
                          "ALL.TXT", "ALL.ANS", "CALLER.LOG"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string page = ReadFile(dir_ / "p.html");
  for (const char* part :
       {"<h2 id=\"log\">This log, from 2026-12-28 to 2027-01-03</h2>",
        "<th scope=\"row\">The last 7 days<br><span class=\"d\">2026-12-28</span>",
        "<th scope=\"row\">The last 30 days<br><span class=\"d\">2026-12-05</span>",
        "<th scope=\"row\">All of the history<br><span class=\"d\">2026-11-30</span>",
        "<tr><th scope=\"row\">Nov 2026</th><td class=\"n\">1</td>",
        "<tr><th scope=\"row\">Dec 2026</th><td class=\"n\">31</td>",
        "<tr><th scope=\"row\">Jan 2027</th><td class=\"n\">3</td>",
        "Calls by weekday and hour, over the history", "<tr><th scope=\"row\">Sun</th>"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(ReadFile(dir_ / "ALL.TXT").starts_with("  Example: Statistics 11-30-26 to 01-03-27"));
}

// A period without a day's first call keeps its old bulletins and says why, as the bulletins do;
// the rest is renewed.
TEST_F(HistoryNights, PeriodWithoutADayKeepsItsBulletins) {
  WriteFile(dir_ / "CALLER.LOG", "Connect at 2400 baud\r\nBOB logged off at 08-26-94 13:05.\r\n");
  WriteFile(dir_ / "WEEK.TXT", "old week");
  const auto run =
      Run({"-q", "--history", "h.csv", "--period", "7", "WEEK.TXT", "WEEK.ANS", "CALLER.LOG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quorlen: Division by zero (error 11): CALLER.LOG (caller log): it holds no \"Call 1 "
            "for the Day.\" line; the bulletins are kept as they were, and the rest is renewed\n"
            "quorlen: Division by zero (error 11): --period 7: there is no \"Call 1 for the Day.\" "
            "line in the last 7 days of the history; its bulletins are kept as they were, and the "
            "rest is renewed\n");
  EXPECT_EQ(ReadFile(dir_ / "WEEK.TXT"), "old week");
  EXPECT_FALSE(FileExists(dir_ / "WEEK.ANS"));
  EXPECT_TRUE(FileExists(dir_ / "h.csv"));
}

TEST_F(HistoryNights, LogCutInACallAndReadAsTwoGivesTheDaysOfTheWhole) {
  ASSERT_EQ(Run({"-q", "--json", "whole.json", "CALLER.LOG"}).status, 0);
  // Cut after the connection of a call in the middle, whose record comes after.
  const std::size_t connect = log_.find("Connect at", log_.size() / 2);
  const std::size_t cut = log_.find('\n', connect) + 1;
  WriteFile(dir_ / "FIRST.LOG", log_.substr(0, cut));
  WriteFile(dir_ / "SECOND.LOG", log_.substr(cut));
  for (const char* log : {"FIRST.LOG", "SECOND.LOG", "SECOND.LOG"}) {
    SCOPED_TRACE(log);
    const auto run = Run({"-q", "--history", "days.csv", "--json", "split.json", log});
    ASSERT_EQ(run.status, 0) << run.err;
    if (std::string(log) == "FIRST.LOG") continue;
    EXPECT_EQ(DaysOf(ReadFile(dir_ / "split.json")), DaysOf(ReadFile(dir_ / "whole.json")));
  }
  // The day the cut fell in is two rows, one of each log, and the lines of the call the cut fell
  // in two rows of their own, each log's part, of the day of the call: the header, the first log's
  // lines before its first record, nine days, the four, and the second log's end.
  const std::vector<std::string> rows = testing::ReadLines(dir_ / "days.csv");
  ASSERT_EQ(rows.size(), 15u);
  const std::string day = log_.substr(log_.find("logged off at", cut) + 14, 8);
  const std::string iso = "1994-" + day.substr(0, 5);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [&](const std::string& row) { return row.starts_with(iso); }),
            4);
}

// After a rotation in the middle of a day the log holds calls but no day's first call until
// midnight, or no call at all: the bulletins cannot be made, and keep their old bytes, but the
// history and the web outputs are renewed, and one line says so.
TEST_F(HistoryNights, NightWithoutADayRenewsAllButTheBulletins) {
  const struct {
    const char* name;
    std::string log;
    std::string said;
  } cases[] = {
      {"calls but no day's first call",
       "Connect at 2400 baud on Node 1\r\nBOB logged off at 08-26-94 13:05.\r\n",
       "quorlen: Division by zero (error 11): CALLER.LOG (caller log): it holds no \"Call 1 for "
       "the Day.\" line; the bulletins are kept as they were, and the rest is renewed\n"},
      {"no call at all", "",
       "quorlen: Overflow (error 6): CALLER.LOG (caller log): it holds no call yet (no \"Call 1 "
       "for the Day.\" line); the bulletins are kept as they were, and the rest is renewed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "days.csv");
    WriteFile(dir_ / "CALLER.LOG", log_);
    ASSERT_EQ(Run({"-q", "--history", "days.csv", "CALLER.LOG"}).status, 0);
    WriteFile(dir_ / "BULL.TXT", "old mono");
    WriteFile(dir_ / "BULL.ANS", "old ansi");
    WriteFile(dir_ / "CALLER.LOG", c.log);
    const auto run = Run({"-q", "--history", "days.csv", "--json", "f.json", "CALLER.LOG"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.said);
    EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
    EXPECT_EQ(ReadFile(dir_ / "BULL.ANS"), "old ansi");
    const std::string json = ReadFile(dir_ / "f.json");
    EXPECT_NE(json.find("\"calls_per_day\": null"), std::string::npos);
    EXPECT_NE(json.find("\"date\": \"1994-08-09\""), std::string::npos);
    const std::size_t rows = testing::ReadLines(dir_ / "days.csv").size();
    // The example log's rows, and a call's: its lines before its record, the call and its end.
    EXPECT_EQ(rows, c.log.empty() ? 12u : 15u);
  }
  // Without the history or a web output, there is nothing to renew: the run fails as it did.
  WriteFile(dir_ / "CALLER.LOG", "Connect at 2400 baud on Node 1\r\n");
  EXPECT_EQ(Run({"-q", "CALLER.LOG"}).status, 11);
}

#if defined(_WIN32)
// A spreadsheet that holds the history open keeps it from being replaced: the run waits for it as
// for a lock, then says that another program has it open, and every old file stays.
TEST_F(HistoryNights, HistoryAnotherProgramHoldsOpenIsWaitedForThenNamed) {
  WriteFile(dir_ / "BULL.TXT", "old mono");
  ASSERT_EQ(Run({"-q", "--history", "days.csv", "CALLER.LOG"}).status, 0);
  WriteFile(dir_ / "BULL.TXT", "old mono");
  const std::string history = ReadFile(dir_ / "days.csv");
  const HANDLE held = CreateFileW(std::filesystem::path(dir_ / "days.csv").wstring().c_str(),
                                  GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetEnvironmentVariableW(L"QUORLEN_LOCK_WAIT", L"1");
  const auto run = Run({"-q", "--history", "days.csv", "CALLER.LOG"});
  SetEnvironmentVariableW(L"QUORLEN_LOCK_WAIT", nullptr);
  CloseHandle(held);
  EXPECT_EQ(run.status, 70);
  EXPECT_EQ(run.err,
            "quorlen: Permission denied (error 70): days.csv (history, --history): another "
            "program has it open; close it there, then run quorlen again\n");
  EXPECT_EQ(ReadFile(dir_ / "days.csv"), history);
  EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
  EXPECT_EQ(Run({"-q", "--history", "days.csv", "CALLER.LOG"}).status, 0);
}
#endif

TEST_F(HistoryNights, HistoryThatIsNoneOfOursIsRefusedAndNothingIsWritten) {
  WriteFile(dir_ / "BULL.TXT", "old mono");
  WriteFile(dir_ / "days.csv", "name,calls\nBob,3\n");
  const auto run = Run({"--history", "days.csv", "--json", "f.json", "CALLER.LOG"});
  EXPECT_EQ(run.status, 54);
  EXPECT_EQ(run.err,
            "quorlen: Bad file mode (error 54): days.csv (history, --history): row 1: it is not "
            "a history of quorlen: its header names other columns; correct the file or name "
            "another\n");
  EXPECT_EQ(ReadFile(dir_ / "days.csv"), "name,calls\nBob,3\n");
  EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
  EXPECT_FALSE(testing::FileExists(dir_ / "f.json"));
}

#if !defined(_WIN32)
TEST_F(HistoryNights, HistoryTheDiskCannotTakeKeepsEveryOldFile) {
  WriteFile(dir_ / "BULL.TXT", "old mono");
  ASSERT_EQ(Run({"-q", "--history", "days.csv", "CALLER.LOG"}).status, 0);
  // A history of a thousand days of another log, larger than the disk may take.
  const std::vector<std::string> rows = testing::ReadLines(dir_ / "days.csv");
  std::string figures = rows[1].substr(rows[1].find(',', rows[1].find(',') + 1));
  for (int key = 0; key < 4; ++key) figures.resize(figures.rfind(','));
  figures += ",,,,";
  std::string old = rows[0] + "\n";
  for (int day = 0; day < 1000; ++day) {
    old +=
        DateOfDayNumber(DayNumber("1990-01-01") + day) + ",4096:0123456789abcdef" + figures + "\n";
  }
  WriteFile(dir_ / "days.csv", old);
  WriteFile(dir_ / "BULL.TXT", "old mono");
  testing::RunSetting limited;
  limited.in_child = [] {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto run = RunQuorlen(dir_.path(), {"-q", "--history", "days.csv", "CALLER.LOG"}, limited);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.err,
            "quorlen: Disk full (error 61): days.csv (history, --history): File too large\n");
  EXPECT_EQ(ReadFile(dir_ / "days.csv"), old);
  EXPECT_EQ(ReadFile(dir_ / "BULL.TXT"), "old mono");
}
#endif

}  // namespace
}  // namespace quorlen
