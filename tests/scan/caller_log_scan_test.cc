#include "scan/caller_log_scan.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "base/run_error.h"
#include "host/interrupt.h"
#include "host/memory_reserve.h"
#include "support/scan_results.h"

namespace quorlen {
namespace testing {

void PrintTo(const ScanResult& result, std::ostream* out) {
  *out << result.events << " start=" << ::testing::PrintToString(result.stats.start_date)
       << " end=" << ::testing::PrintToString(result.stats.end_date) << " counters:";
  for (float c : result.stats.counters) *out << " " << c;
  *out << " hours:";
  for (float h : result.stats.hour_calls) *out << " " << h;
}

}  // namespace testing

namespace {

using namespace std::string_literals;

using Result = testing::ScanResult;
using testing::LineByLine;
using testing::Streamed;

// Every kernel that this processor runs.
std::vector<const CandidateKernel*> Kernels() {
  std::vector<const CandidateKernel*> kernels;
  for (const CandidateKernel& kernel : CandidateKernels()) {
    if (kernel.runs_here()) kernels.push_back(&kernel);
  }
  return kernels;
}

// A log with every line rule and record shape that matters, in CR LF lines around them.
std::string EdgeCaseLog() {
  std::string log;
  for (int i = 0; i < 40; ++i) {
    log += "08-26-94 10:0" + std::to_string(i % 10) + "  Connect at 14400 baud on Node 2\r\n";
    log += "Call 1 for the Day.\r\nANSI graphics mode\r\n";
    log += "BOB logged off at 08-" + std::to_string(10 + i % 3) + "-94 1" + std::to_string(i % 10) +
           ":44.\r\n";
  }
  log +=
      "at 2\0"
      "400 baud, Read\0 Bulletin\r\n"s;
  log += "logged off at\r\n\r\n\r\nlogged off at 08-30-94 07:00.\n\rtail\r\n";
  log += "at 1200\nat 12000\r\r\n\n\r\nat 24000 logged off at 01-02-94 22:01.\r\n";
  log += "x\r\0\nlogged off at 12\r\n\0logged off at 1\0"s;
  log += std::string(5000, 'z') + "Keyboard input logged off at 08-31-94 13:13." +
         std::string(3000, 'y') + "\r\n";
  log += "A caller named logged off at\x1b[2J94 09:15.\r\nlogged off at@PAUSE@ 09:15.\r\n";
  log +=
      "logged off at\x9b"
      "6n\xa0-94 09:15.\r\n";
  log += "previously locked out or deleted\r\nlogged off at 09-01-94 05:05.";
  return log;
}

TEST(CallerLogScan, EveryBlockSizeGivesTheResultOfTheLineRule) {
  const std::string log = EdgeCaseLog();
  const Result expected = LineByLine(log);
  for (const CandidateKernel* kernel : Kernels()) {
    SCOPED_TRACE(kernel->name);
    for (std::size_t block = 1; block <= 200; ++block) {
      ASSERT_EQ(Streamed(log, block, *kernel), expected) << "block " << block;
    }
    for (const std::size_t block : {1000, 4095, 4096, 65536, 200000}) {
      ASSERT_EQ(Streamed(log, block, *kernel), expected) << "block " << block;
    }
  }
}

// The scan looks at the log a few kilobytes at a time; a NUL or a 26 just before, on or after such
// a border rewrites bytes that candidates on the other side of it reach.
TEST(CallerLogScan, RareBytesNearTheBordersOfWhatIsScannedAtOnce) {
  for (std::size_t pad = 3950; pad <= 4250; ++pad) {
    const std::string log = std::string(pad, 'z') +
                            "Downl\0oaded Read\0 Bulletin\r\nbaud on Node 3\0\r\n"
                            "at 2400\0 0 logged off at 08-26-94 12:34.\r\nCall 1 for the Day.\x1a"
                            "Call 1 for the Day.\r\n"s;
    const Result expected = LineByLine(log);
    for (const CandidateKernel* kernel : Kernels()) {
      ASSERT_EQ(Streamed(log, 65536, *kernel), expected) << kernel->name << " pad " << pad;
    }
  }
}

// Random logs of the bytes that the rules care about: phrase pieces, markers, dates (several, so
// that a strip's records fall on several days), CR, LF, NUL and byte 26.
std::string RandomLog(std::mt19937& random) {
  static const char* const kPieces[] = {"at ",
                                        "1200",
                                        "0",
                                        "2400",
                                        "12000",
                                        " baud",
                                        "baud on Node ",
                                        "3",
                                        "logged off at ",
                                        "08-26-94 ",
                                        "08-27-94 ",
                                        "12-31-99 ",
                                        "12:34.",
                                        "Call 1 for the Day.",
                                        "Read ",
                                        "Door ",
                                        "Bulletin",
                                        "x",
                                        "  ",
                                        "\r",
                                        "\n",
                                        "\r\n",
                                        "\0",
                                        "\x1a",
                                        "ASCII graphics mode",
                                        "bad file",
                                        "7",
                                        "\xff"};
  std::uniform_int_distribution<int> piece(0, sizeof kPieces / sizeof kPieces[0] - 1);
  std::uniform_int_distribution<int> length(0, 400);
  std::string log;
  for (int n = length(random); n > 0; --n) {
    const int p = piece(random);
    // The NUL piece is one byte; the 26 is rare, since it ends the data.
    if (kPieces[p][0] == '\x1a' && random() % 8 != 0) continue;
    log += kPieces[p][0] == '\0' ? "\0"s : std::string(kPieces[p]);
  }
  return log;
}

// Cuts before and after some of the log's records, as a history's rows would ask for them.
RecordCuts SomeCuts(const std::string& log, std::mt19937& random) {
  RecordCuts cuts;
  for (const RecordKey key : testing::RecordKeys(log)) {
    if (random() % 3 == 0) cuts.before.Insert(key);
    if (random() % 3 == 0) cuts.after.Insert(key);
  }
  return cuts;
}

TEST(CallerLogScan, RandomLogsGiveTheResultOfTheLineRule) {
  std::mt19937 random(1994);
  for (int trial = 0; trial < 3000; ++trial) {
    std::string log = RandomLog(random);
    // Every other log without CRs, as a log with Unix line ends is.
    if (trial % 2 == 1) std::erase(log, '\r');
    const RecordCuts cuts = SomeCuts(log, random);
    const Result expected = LineByLine(log, kPhrases, &cuts);
    const std::size_t block = 1 + random() % 97;
    for (const CandidateKernel* kernel : Kernels()) {
      ASSERT_EQ(Streamed(log, block, *kernel, ScanTables::Standard(), &cuts), expected)
          << kernel->name << ::testing::PrintToString(log) << " block " << block;
    }
  }
}

// Cut into parts after line feeds and scanned at once, a log gives what one scan gives: the dates
// from the first and the last part with a record, the screen replayed in order, and a byte 26
// dropping every part after its own.
TEST(CallerLogScan, PartsScannedAtOnceGiveTheResultOfTheLineRule) {
  using testing::InParts;
  std::vector<std::string> logs = {EdgeCaseLog(), "", "no line end at all",
                                   "\n\n\nlogged off at 08-26-94 12:00.\n\n\n"};
  // A record in the middle part only, and a 26 in the middle of the log.
  std::string middle(3000, 'x');
  logs.push_back(middle + "\n" + "Call 1 for the Day.\r\nlogged off at 09-01-94 01:00.\n" + middle);
  logs.push_back(EdgeCaseLog() + "\n\x1a" + EdgeCaseLog());
  // Lines longer than a part: a part goes on to the next line feed it can find nearby, or on.
  logs.push_back("Call 1 for the Day.\n" + std::string(3 << 20, 'y') +
                 "\nlogged off at 08-26-94 12:00.\n" + std::string(1 << 20, 'z'));
  std::mt19937 random(2026);
  for (int trial = 0; trial < 300; ++trial) {
    std::string log;
    for (int n = 0; n < 8; ++n) log += RandomLog(random);
    logs.push_back(trial % 2 == 1 ? std::erase(log, '\r'), log : log);
  }
  for (const std::string& log : logs) {
    const RecordCuts cuts = SomeCuts(log, random);
    const Result expected = LineByLine(log, kPhrases, &cuts);
    for (const int threads : {1, 2, 3, 8}) {
      ASSERT_EQ(InParts(log, threads, FastestKernel(), &cuts), expected)
          << threads << " threads on " << ::testing::PrintToString(log);
    }
  }
}

// A read error in any part ends the scan with that error, a log that grew shorter since its parts
// were cut is such an error, and a break ends the scan as a break; either way once every thread
// has stopped.
TEST(CallerLogScan, PartsStopTogetherOnAReadErrorAShorterLogOrABreak) {
  const std::string log = EdgeCaseLog() + EdgeCaseLog() + EdgeCaseLog();
  const auto size = static_cast<std::int64_t>(log.size());
  // The log's bytes from `offset` on, up to `end`.
  const auto bytes = [&](char* buffer, std::size_t wanted, std::int64_t offset, std::int64_t end) {
    const std::size_t got =
        offset < end ? std::min(wanted, static_cast<std::size_t>(end - offset)) : 0;
    std::memcpy(buffer, log.data() + offset, got);
    return got;
  };
  const struct {
    const char* name;
    testing::BytesAt read_at;
    std::string reason;  // of the run-time error; empty for a break
  } cases[] = {
      {"a broken sector past the middle",
       [&](char* buffer, std::size_t wanted, std::int64_t offset) {
         if (offset > size / 2 && offset > 4096) RaiseError(kDeviceIoError, "log", "broken sector");
         return bytes(buffer, wanted, offset, size);
       },
       "broken sector"},
      // Rotated while it is read: the bytes from the middle on are gone.
      {"shorter from the middle on",
       [&](char* buffer, std::size_t wanted, std::int64_t offset) {
         return bytes(buffer, wanted, offset, size / 2);
       },
       "it grew shorter while it was read"},
      {"a break",
       [&](char* buffer, std::size_t wanted, std::int64_t offset) {
         NoteInterrupt(InterruptKind::kBreak);
         return bytes(buffer, wanted, offset, size);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      testing::ScannedInParts(size, 4, c.read_at);
      ADD_FAILURE() << "the scan went on";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kDeviceIoError);
      EXPECT_EQ(error.reason(), c.reason);
    } catch (const Interrupt& interrupt) {
      EXPECT_TRUE(c.reason.empty());
      EXPECT_EQ(interrupt.kind, InterruptKind::kBreak);
    }
    ClearInterrupt();
  }
}

// Where nothing shows the dates (a quiet run, a screen going to the null device), the parts keep
// none of them for the replay, and count what they always count.
TEST(CallerLogScan, PartsWhoseDatesNothingShowsKeepNoneAndCountAlike) {
  class Unshown : public RecordingProgress {
   public:
    Unshown() : RecordingProgress(true) {}
    bool Shows() const override { return false; }
  };
  std::string log;
  for (int i = 0; i < 6; ++i) log += EdgeCaseLog();
  const Result expected = LineByLine(log);
  testing::ReadAtLog source(static_cast<std::int64_t>(log.size()), testing::ReadFrom(log));
  ScanOptions options{&FastestKernel(), 4, true, nullptr};
  options.least_part_bytes = 1;
  Unshown progress;
  const LogScan scan = ScanCallerLog(source, options, progress);
  progress.Close();
  EXPECT_EQ(scan.stats, expected.stats);
  EXPECT_EQ(scan.days, expected.days);
  EXPECT_EQ(progress.events, "");
}

// Threads that run out of memory give their parts back: the run scans what is left itself, part
// by part, and gives what one scan gives.
TEST(CallerLogScan, PartsWhoseThreadsRunOutOfMemoryAreScannedAgainInTurn) {
  std::string log;
  for (int i = 0; i < 6; ++i) log += EdgeCaseLog();
  const Result expected = LineByLine(log);
  const auto size = static_cast<std::int64_t>(log.size());
  const std::thread::id run = std::this_thread::get_id();
  // Two threads run out, each in its own part of the log: the first read past a third, and the
  // first past two thirds.
  std::atomic<bool> first_out = false, second_out = false;
  const auto running_out = [&](char* buffer, std::size_t wanted, std::int64_t offset) {
    if (std::this_thread::get_id() != run) {
      if (offset > size / 3 && offset < size * 2 / 3 && !first_out.exchange(true)) {
        throw std::bad_alloc();
      }
      if (offset > size * 2 / 3 && !second_out.exchange(true)) throw std::bad_alloc();
    }
    const std::size_t got = std::min<std::size_t>(wanted, log.size() - offset);
    std::memcpy(buffer, log.data() + offset, got);
    return got;
  };
  const Result result = testing::ScannedInParts(size, 4, running_out);
  EXPECT_TRUE(first_out);
  EXPECT_EQ(result, expected);
}

// Many threads, each of which may run out of memory at any read: those that do give their parts
// back, and the rest are scanned in turn, with the days of the line rule.
TEST(CallerLogScan, ManyThreadsRunningOutOfMemoryGiveTheResultOfTheLineRule) {
  std::string log;
  for (int i = 0; i < 40; ++i) log += EdgeCaseLog();
  std::mt19937 random(36);
  const RecordCuts cuts = SomeCuts(log, random);
  const Result expected = LineByLine(log, kPhrases, &cuts);
  const auto size = static_cast<std::int64_t>(log.size());
  const std::thread::id run = std::this_thread::get_id();
  for (const int threads : {32, 256}) {
    SCOPED_TRACE(threads);
    std::atomic<int> reads = 0;
    const auto running_out = [&](char* buffer, std::size_t wanted, std::int64_t offset) {
      if (std::this_thread::get_id() != run && ++reads % 3 == 0) throw std::bad_alloc();
      const std::size_t got = std::min<std::size_t>(wanted, log.size() - offset);
      std::memcpy(buffer, log.data() + offset, got);
      return got;
    };
    EXPECT_EQ(testing::ScannedInParts(size, threads, running_out, FastestKernel(), &cuts),
              expected);
  }
}

#if !defined(_WIN32)
// The same under a limit of address space, as a night's run may be (ulimit -v): however many
// threads there are, a run in parts either gives the line rule's result or ends with error 7,
// and never corrupts what it holds. Forked, as an emulator can run it.
void ScanUnderAddressLimit(const std::string& log, const Result& expected, rlim_t limit) {
  KeepMemoryForTheWayOut();
  const rlimit address{limit, limit};
  if (setrlimit(RLIMIT_AS, &address) != 0) std::_Exit(2);
  try {
    std::_Exit(testing::InParts(log, 256, FastestKernel()) == expected ? 0 : 1);
  } catch (const std::bad_alloc&) {
    std::_Exit(kOutOfMemory);
  } catch (const RunError& error) {
    std::_Exit(error.number() == kOutOfMemory ? kOutOfMemory : 3);
  }
}

// The address space the test program holds now, in bytes.
rlim_t AddressSpaceNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

TEST(CallerLogScanDeathTest, ThreadsUnderAnAddressLimitGiveTheResultOrErrorSeven) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space";
#endif
  if (AddressSpaceNow() == 0) GTEST_SKIP() << "no /proc/self/status to read the address space";
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string log;
  for (int i = 0; i < 200; ++i) log += EdgeCaseLog();
  const Result expected = LineByLine(log);
  int whole = 0;
  for (rlim_t more = 2 << 20; more <= 96 << 20; more += 6 << 20) {
    SCOPED_TRACE(more);
    const rlim_t limit = AddressSpaceNow() + more;
    EXPECT_EXIT(
        ScanUnderAddressLimit(log, expected, limit),
        [&](int status) {
          const bool ok = WIFEXITED(status) &&
                          (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kOutOfMemory);
          whole += WIFEXITED(status) && WEXITSTATUS(status) == 0;
          return ok;
        },
        "");
  }
  EXPECT_GT(whole, 0);
}
#endif  // !defined(_WIN32)

TEST(CallerLogScan, PhrasesAddedToTheTableAreCountedAsTheLineRuleCountsThem) {
  std::vector<Phrase> phrases(kPhrases.begin(), kPhrases.end());
  phrases.push_back({"Paged the SysOp", kSysopPaged, false});
  phrases.push_back({"at 33600", kBaud28800, true});
  // Shorter than any phrase before: every look-up key gets shorter.
  phrases.push_back({"Quit", kFilesUploaded, false});
  // The same text twice, a phrase that begins where a shorter one ends, and one longer than the
  // bytes compared at once: the look-up cannot tell these by one byte.
  phrases.push_back({"Requested chat", kNewUsers, false});
  phrases.push_back({"Keyboard input timed out", kBadUploads, false});
  phrases.push_back({"previously locked out or deleted by the sysop", kLockedOutCalls, false});
  // Bytes of 128 or more, which some kernels look up as the byte less 128.
  phrases.push_back({"\x82\xe9t\xe9 here", kTimeLimitExceeded, false});
  const ScanTables tables(phrases);
  std::string log = EdgeCaseLog();
  for (int i = 0; i < 30; ++i) {
    log += "Paged the SysOp twice: Paged the SysOp\r\nConnect at 33600 baud\r\nat 336000\n";
    log += "Requested chat, Quit\r\nQuiQuit\0Quit\r\n"s;
    log += "Keyboard input timed out\r\npreviously locked out or deleted by the sysop\r\n";
    log += "\x82\xe9t\xe9 here, \x02\x69t\x69 here\r\n";
  }
  const Result expected = LineByLine(log, phrases);
  // By hand: 30 lines page the sysop and 30 request a chat; 30 connect at 33600 (no more at
  // 28800 in this log); 60 lines quit.
  EXPECT_EQ(expected.stats[kSysopPaged], 60.0f);
  EXPECT_EQ(expected.stats[kBaud28800], 30.0f);
  EXPECT_EQ(expected.stats[kFilesUploaded], 60.0f);
  for (const CandidateKernel* kernel : Kernels()) {
    SCOPED_TRACE(kernel->name);
    for (const std::size_t block : {1, 7, 64, 65, 4096, 1 << 20}) {
      ASSERT_EQ(Streamed(log, block, *kernel, tables), expected) << "block " << block;
    }
  }
}

TEST(CallerLogScan, LogWithUnixLineEndsReadsLineByLine) {
  std::string log;
  for (int i = 0; i < 20000; ++i) log += "Call 1 for the Day.\nlogged off at 08-26-94 12:00.\n";
  Result result = Streamed(log, 65536, FastestKernel());
  EXPECT_EQ(result.stats[kDaysLogged], 20000.0f);
  EXPECT_EQ(result.stats.end_date, "08-26-94");
  EXPECT_EQ(result.stats.hour_calls[12], 20000.0f);
  EXPECT_EQ(result.events, "reading '' x1|start '08-26-94'|reading '08-26-94' x39999|");
}

TEST(CallerLogScan, ByteTwentySixEndsTheData) {
  Result result = Streamed(
      "Call 1 for the Day.\r\nab\x1a"
      "Call 1 for the Day.\r\n",
      3, FastestKernel());
  EXPECT_EQ(result.stats[kDaysLogged], 1.0f);
  EXPECT_EQ(result.events, "reading '' x2|");
}

// The standard table's fingerprints, made when compiling, are those a run would derive.
TEST(Fingerprints, StandardOnesAreWhatTheTableDerives) {
  const Fingerprints derived(kPhrases);
  const Fingerprints& standard = StandardFingerprints();
  EXPECT_EQ(standard.low, derived.low);
  EXPECT_EQ(standard.high, derived.high);
  EXPECT_EQ(standard.byte_buckets, derived.byte_buckets);
  EXPECT_EQ(standard.stride, derived.stride);
  EXPECT_EQ(standard.gram_mask, derived.gram_mask);
  EXPECT_EQ(standard.gram_starts, derived.gram_starts);
  EXPECT_EQ(&ScanTables::Standard().fingerprints, &standard);
}

}  // namespace
}  // namespace quorlen
