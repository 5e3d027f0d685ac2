// The day each line belongs to, by hand, as the scan and the line rule both count it.
#include "analysis/log_days.h"

#include <gtest/gtest.h>

#include "support/scan_results.h"

namespace quorlen {
namespace {

using namespace std::string_literals;

// The lines that held "Downloaded" in the head, a row's date, calls and those lines (and after a
// "+" those kept apart before its first record, where a cut parts it), then the tail's:
// "head 1|08-26-94 2 3|08-26-94 1 0+1|08-27-94 1 0|tail 1".
std::string Summary(const LogDays& days) {
  std::string summary = "head " + std::to_string(days.head().counters[kFilesDownloaded]) + "|";
  for (const LogDay& day : days.days()) {
    summary += day.date + " " + std::to_string(day.tally.calls) + " " +
               std::to_string(day.tally.counters[kFilesDownloaded]);
    if (day.first_call > 0 && day.parted()) {
      summary += "+" + std::to_string(day.before.counters[kFilesDownloaded]);
    }
    summary += "|";
  }
  return summary + "tail " + std::to_string(days.tail().counters[kFilesDownloaded]);
}

// Every way of scanning the log gives the same rows, cut where `cuts` says.
void ExpectDays(const std::string& log, const std::string& days, const RecordCuts* cuts = nullptr) {
  EXPECT_EQ(Summary(testing::LineByLine(log, kPhrases, cuts).days), days);
  for (const std::size_t block : {1, 7, 4096}) {
    EXPECT_EQ(
        Summary(testing::Streamed(log, block, FastestKernel(), ScanTables::Standard(), cuts).days),
        days)
        << block;
  }
  for (const int threads : {1, 2, 3}) {
    EXPECT_EQ(Summary(testing::InParts(log, threads, FastestKernel(), cuts).days), days) << threads;
  }
}

TEST(LogDays, EachLineBelongsToTheDayOfTheNextRecord) {
  const struct {
    const char* name;
    std::string log;
    std::string days;
  } cases[] = {
      {"lines before the first record are its day's",
       "Downloaded\r\nDownloaded\r\nA logged off at 08-26-94 23:50.\r\n",
       "head 2|08-26-94 1 0|tail 0"},
      {"a call across midnight is the day of its record",
       "A logged off at 08-26-94 22:00.\r\nDownloaded at 23:59\r\nDownloaded at 00:01\r\n"
       "B logged off at 08-27-94 00:10.\r\n",
       "head 0|08-26-94 1 0|08-27-94 1 2|tail 0"},
      {"a day without records has no row",
       "A logged off at 08-26-94 22:00.\r\nDownloaded\r\nB logged off at 08-28-94 09:00.\r\n",
       "head 0|08-26-94 1 0|08-28-94 1 1|tail 0"},
      {"the first record's own line is the head's",
       "Downloaded by A logged off at 08-26-94 22:00.\r\n", "head 1|08-26-94 1 0|tail 0"},
      {"a later record's own line is its day's",
       "A logged off at 08-26-94 21:00.\r\nDownloaded by B logged off at 08-26-94 22:00.\r\n",
       "head 0|08-26-94 2 1|tail 0"},
      {"lines after the last record wait in the tail",
       "A logged off at 08-26-94 22:00.\r\nB logged off at 08-27-94 01:00.\r\nDownloaded\r\n",
       "head 0|08-26-94 1 0|08-27-94 1 0|tail 1"},
      {"dates out of order keep their own rows",
       "A logged off at 08-27-94 01:00.\r\nDownloaded\r\nB logged off at 08-26-94 23:00.\r\n"
       "Downloaded\r\nC logged off at 08-27-94 02:00.\r\n",
       "head 0|08-27-94 2 1|08-26-94 1 1|tail 0"},
      {"a log without a record is all tail", "Downloaded\r\nDownloaded\r\n", "head 0|tail 2"},
      {"an empty log has nothing at all", "", "head 0|tail 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDays(c.log, c.days);
  }
}

// A cut parts a date's calls into rows that never join, before the call a cut names or after it;
// calls of the date after the cut join the latest row. A cut before a call keeps apart the lines
// of that call before its record.
TEST(LogDays, CutsPartRowsOfOneDate) {
  std::string log;
  for (const char* caller : {"A", "B", "C", "D"}) {
    log += "Downloaded\r\n"s + caller + " logged off at 08-26-94 1" +
           std::to_string(caller[0] % 10) + ":00.\r\n";
  }
  log += "E logged off at 08-27-94 01:00.\r\nF logged off at 08-26-94 23:00.\r\n";
  const std::vector<RecordKey> keys = testing::RecordKeys(log);
  ASSERT_EQ(keys.size(), 6u);
  RecordCuts cuts;
  cuts.before.Insert(keys[1]);
  cuts.after.Insert(keys[2]);
  ExpectDays(log, "head 1|08-26-94 1 0|08-26-94 2 1+1|08-26-94 2 1|08-27-94 1 0|tail 0", &cuts);
  // The rows know their first and last calls: C ends the second, D begins the third.
  const LogDays days = testing::LineByLine(log, kPhrases, &cuts).days;
  EXPECT_EQ(days.days()[1].last_key, keys[2]);
  EXPECT_EQ(days.days()[2].first_key, keys[3]);
  EXPECT_EQ(days.days()[2].last_key, keys[5]);
  EXPECT_EQ(days.days()[2].first_call, 3u);
  EXPECT_EQ(days.days()[2].last_call, 5u);
  EXPECT_TRUE(days.days()[2].after_cut);
}

// A call is known by the end of its record's line, whatever stands before it.
TEST(LogDays, RecordKeysAreTheLastBytesOfTheLine) {
  const std::string record = "08-26-94 14:11  JOHN SMITH logged off at 08-26-94 14:11.";
  EXPECT_EQ(KeyOfRecord(record), KeyOfRecord("xx" + record));
  EXPECT_NE(KeyOfRecord(record), KeyOfRecord(record.substr(0, record.size() - 2) + "2."));
  EXPECT_NE(KeyOfRecord("a"), KeyOfRecord("b"));
  // Fixed for good: the history keeps keys from one version and machine to the next. (Worked
  // out apart from this code: the last 48 bytes, zero-filled, as six little-endian words.)
  EXPECT_EQ(KeyOfRecord(record), 0x2394b16f647eae73u);
}

// The days add up to the log's own counts, the days' first calls among them.
TEST(LogDays, DaysAddUpToTheWholeLog) {
  std::string log;
  for (int day = 1; day <= 9; ++day) {
    log += "Call 1 for the Day.\r\nConnect at 2400 baud on Node 1\r\nDownloaded\r\n";
    log +=
        "A logged off at 08-0" + std::to_string(day) + "-94 1" + std::to_string(day) + ":00.\r\n";
  }
  const testing::ScanResult result = testing::Streamed(log, 100, FastestKernel());
  DayTally sum = result.days.tail();
  for (const LogDay& day : result.days.days()) {
    sum.Add(day.before);
    sum.Add(day.tally);
  }
  EXPECT_EQ(result.days.days().size(), 9u);
  for (int c = 0; c < kCounterCount; ++c) {
    EXPECT_EQ(static_cast<float>(sum.counters[c]), result.stats.counters[c]) << c;
  }
  for (int h = 0; h < 24; ++h)
    EXPECT_EQ(static_cast<float>(sum.hours[h]), result.stats.hour_calls[h]);
  EXPECT_EQ(sum.calls, 9u);
}

}  // namespace
}  // namespace quorlen
