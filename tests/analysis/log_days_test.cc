// The day each line belongs to, by hand, as the scan and the line rule both count it.
#include "analysis/log_days.h"

#include <gtest/gtest.h>

#include "support/scan_results.h"

namespace quorlen {
namespace {

using namespace std::string_literals;

// A day's calls and the lines that held "Downloaded", as a text: "08-26-94 2 3|08-27-94 1 0|".
std::string Summary(const LogDays& days) {
  std::string summary;
  // The rows come in the order days() holds them, so comparing the texts checks that order too. A
  // day of no date leaves its place empty and the row starts with a space.
  for (const auto& [date, tally] : days.days()) {
    summary += date + " " + std::to_string(tally.calls) + " " +
               std::to_string(tally.counters[kFilesDownloaded]) + "|";
  }
  return summary;
}

// A line waits for the next record to learn its date; only after the last record does it fall back
// to that record's day. In the case of dates out of order the first "Downloaded" goes to B's 08-26
// and the second to C's 08-27, which joins the row A opened: 2 calls, 1 line.
TEST(LogDays, EachLineBelongsToTheDayOfTheNextRecord) {
  const struct {
    const char* name;
    std::string log;
    std::string days;
  } cases[] = {
      {"lines before the first record are its day's",
       "Downloaded\r\nDownloaded\r\nA logged off at 08-26-94 23:50.\r\n", "08-26-94 1 2|"},
      {"a call across midnight is the day of its record",
       "A logged off at 08-26-94 22:00.\r\nDownloaded at 23:59\r\nDownloaded at 00:01\r\n"
       "B logged off at 08-27-94 00:10.\r\n",
       "08-26-94 1 0|08-27-94 1 2|"},
      {"a day without records has no row",
       "A logged off at 08-26-94 22:00.\r\nDownloaded\r\nB logged off at 08-28-94 09:00.\r\n",
       "08-26-94 1 0|08-28-94 1 1|"},
      {"the record's own line is its day's", "Downloaded by A logged off at 08-26-94 22:00.\r\n",
       "08-26-94 1 1|"},
      {"lines after the last record are its day's",
       "A logged off at 08-26-94 22:00.\r\nB logged off at 08-27-94 01:00.\r\nDownloaded\r\n",
       "08-26-94 1 0|08-27-94 1 1|"},
      {"dates out of order keep their own rows",
       "A logged off at 08-27-94 01:00.\r\nDownloaded\r\nB logged off at 08-26-94 23:00.\r\n"
       "Downloaded\r\nC logged off at 08-27-94 02:00.\r\n",
       "08-27-94 2 1|08-26-94 1 1|"},
      {"a log without a record has one day of no date", "Downloaded\r\nDownloaded\r\n", " 0 2|"},
      {"an empty log has that day too, with nothing in it", "", " 0 0|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Summary(testing::LineByLine(c.log).days), c.days);
    // The days must not depend on where a block ends: blocks of 1 and 7 split phrases and dates,
    // while 4096 is longer than any log here.
    for (const std::size_t block : {1, 7, 4096}) {
      EXPECT_EQ(Summary(testing::Streamed(c.log, block, FastestKernel()).days), c.days) << block;
    }
  }
}

// The days add up to the log's own counts, the days' first calls among them.
TEST(LogDays, DaysAddUpToTheWholeLog) {
  std::string log;
  // One digit serves as the day and as the end of the hour, so the loop must stop at 9: the
  // records run from 08-01 at 11:00 to 08-09 at 19:00.
  for (int day = 1; day <= 9; ++day) {
    log += "Call 1 for the Day.\r\nConnect at 2400 baud on Node 1\r\nDownloaded\r\n";
    log +=
        "A logged off at 08-0" + std::to_string(day) + "-94 1" + std::to_string(day) + ":00.\r\n";
  }
  // A day's four lines take 98 bytes, so blocks of 100 end 2, 4, up to 16 bytes into a later day's
  // "Call 1 for the Day." and cut that phrase each time.
  const testing::ScanResult result = testing::Streamed(log, 100, FastestKernel());
  DayTally sum;
  for (const auto& [date, tally] : result.days.days()) sum.Add(tally);
  EXPECT_EQ(result.days.days().size(), 9u);
  // The tallies are whole numbers and the stats floats; counts this small convert exactly.
  for (int c = 0; c < kCounterCount; ++c) {
    EXPECT_EQ(static_cast<float>(sum.counters[c]), result.stats.counters[c]) << c;
  }
  for (int h = 0; h < 24; ++h)
    EXPECT_EQ(static_cast<float>(sum.hours[h]), result.stats.hour_calls[h]);
  // One record a day, nine days.
  EXPECT_EQ(sum.calls, 9u);
}

}  // namespace
}  // namespace quorlen
