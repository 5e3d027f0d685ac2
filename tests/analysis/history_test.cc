// The history's days: their dates in ISO 8601, how a log is known again, and the rows of the logs
// read, each log once.
#include "analysis/history.h"

#include <gtest/gtest.h>

#include "support/scan_results.h"

namespace quorlen {
namespace {

TEST(History, DatesAreIsoOrNamesThatSortLast) {
  const struct {
    const char* shown;
    const char* date;
  } cases[] = {
      {"08-26-94", "1994-08-26"},
      {"01-01-80", "1980-01-01"},
      {"12-31-79", "2079-12-31"},
      {"02-29-00", "2000-02-29"},
      {"02-29-96", "1996-02-29"},
      {"02-29-97", "not a date: 02-29-97"},
      {"13-01-94", "not a date: 13-01-94"},
      {"08-3?-94", "not a date: 08-3?-94"},
      {"08/26/94", "not a date: 08/26/94"},
      {"ged o\x81\\f", "not a date: ged o\\x81\\x5cf"},
      {"", "no record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(HistoryDate(c.shown), c.date);
    EXPECT_TRUE(IsHistoryDate(c.date));
    EXPECT_EQ(IsCalendarDate(c.date), c.date[0] != 'n');
  }
  for (const char* none : {"1994-02-30", "94-08-26", "1979-08-26", "2080-01-01", "", "tomorrow"}) {
    EXPECT_FALSE(IsHistoryDate(none)) << none;
  }
  EXPECT_LT(std::string("2079-12-31"), std::string("no record"));
  EXPECT_EQ(DayNumber("1970-01-01"), 0);
  EXPECT_EQ(DayNumber("2000-03-01") - DayNumber("2000-02-28"), 2);
  EXPECT_EQ(DateOfDayNumber(DayNumber("1994-08-26") + 7), "1994-09-02");
}

TEST(History, LogIsKnownAgainByItsFirstBytes) {
  const std::string log(5000, 'x');
  const LogMark mark = LogMark::Of(log);
  EXPECT_EQ(mark.bytes, 4096u);
  EXPECT_TRUE(mark.Marks(log + "grown"));
  EXPECT_FALSE(mark.Marks("y" + log));
  // A log shorter than the marked bytes is known again once it has grown past them.
  const LogMark short_mark = LogMark::Of("Call 1 for the Day.\r\n");
  EXPECT_TRUE(short_mark.Marks("Call 1 for the Day.\r\n" + log));
  EXPECT_FALSE(short_mark.Marks("Call 1"));
  LogMark read;
  ASSERT_TRUE(LogMark::Read(mark.Text(), read));
  EXPECT_EQ(read, mark);
  for (const char* none : {"", "4096", ":0123456789abcdef", "4097:0123456789abcdef",
                           "12:0123456789ABCDEF", "12:0123"}) {
    EXPECT_FALSE(LogMark::Read(none, read)) << none;
  }
}

// The days of a log as the history keeps them.
History Read(const std::vector<std::string>& logs) {
  History history;
  for (const std::string& log : logs) {
    history.Replace(LogMark::Of(log), log, testing::LineByLine(log).days);
  }
  return history;
}

// "1994-08-26 2|..." for each day, the logs added up.
std::string Calls(const History& history) {
  std::string calls;
  for (const HistoryRow& day : history.Days()) {
    calls += day.date + " " + std::to_string(day.tally.calls) + "|";
  }
  return calls;
}

TEST(History, EachLogCountsOnceAcrossRotations) {
  const std::string monday =
      "A logged off at 08-22-94 10:00.\r\nB logged off at 08-22-94 11:00.\r\n";
  const std::string morning = "C logged off at 08-23-94 03:00.\r\n";
  const std::string evening =
      "D logged off at 08-23-94 21:00.\r\nE logged off at 08-24-94 01:00.\r\n";
  // Rotated at 04:05: the day of 08-23 lies in two logs, and keeps both halves.
  const std::string before = monday + morning;
  EXPECT_EQ(Calls(Read({before, evening})), "1994-08-22 2|1994-08-23 2|1994-08-24 1|");
  EXPECT_EQ(Read({before, evening}).rows().size(), 4u);
  // The same log twice changes nothing; nor does the order of the logs.
  EXPECT_EQ(Read({before, evening, evening, before}).rows(), Read({before, evening}).rows());
  EXPECT_EQ(Read({evening, before}).rows(), Read({before, evening}).rows());
  // A log that grew replaces what it gave before.
  EXPECT_EQ(Calls(Read({monday, before, evening})), Calls(Read({before, evening})));
  EXPECT_EQ(Read({monday, before, evening}).rows(), Read({before, evening}).rows());
}

}  // namespace
}  // namespace quorlen
