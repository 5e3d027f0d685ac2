// The history's days: their dates in ISO 8601, and every call the board logged counted once,
// whatever its logs went through and in whatever order they were read.
#include "analysis/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "bulletins/history_file.h"
#include "support/board_log.h"
#include "support/history_reads.h"
#include "support/scan_results.h"

namespace quorlen {
namespace {

using testing::BoardLog;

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

TEST(History, LogWithoutRecordsIsKnownAgainByItsFirstBytes) {
  const std::string log(5000, 'x');
  const LogMark mark = LogMark::Of(log);
  EXPECT_EQ(mark.bytes, 4096u);
  EXPECT_TRUE(mark.Marks(log + "grown"));
  EXPECT_FALSE(mark.Marks("y" + log));
  EXPECT_FALSE(LogMark::Of("").Marks(log));
  LogMark read;
  ASSERT_TRUE(LogMark::Read(mark.Text(), read));
  EXPECT_EQ(read, mark);
  for (const char* none : {"", "4096", ":0123456789abcdef", "4097:0123456789abcdef",
                           "12:0123456789ABCDEF", "12:0123"}) {
    EXPECT_FALSE(LogMark::Read(none, read)) << none;
  }
}

// The log from its line `from` to the line before `to` (counted from 0; -1 is its end).
std::string Lines(const std::string& log, int from, int to = -1) {
  std::size_t begin = 0;
  for (int k = 0; k < from; ++k) begin = log.find('\n', begin) + 1;
  std::size_t end = begin;
  for (int k = from; k != to && end < log.size(); ++k) end = log.find('\n', end) + 1;
  return log.substr(begin, (to < 0 ? log.size() : end) - begin);
}

int LineCount(const std::string& log) {
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

using testing::Figures;

History Read(const std::vector<std::string>& logs) { return testing::ReadInTurn(logs); }

// What the logs give, against what one reading of all the board logged gives.
void ExpectOnce(const std::vector<std::string>& logs, const std::string& all) {
  EXPECT_EQ(Figures(Read(logs)), Figures(Read({all})));
}

TEST(History, EveryCallCountsOnceWhateverTheLogWentThrough) {
  const std::string log = BoardLog(14);
  const int lines = LineCount(log);
  const int third = lines / 3;
  // A line in the middle of a call: its connect line is before it, its record after.
  int in_call = lines / 2;
  while (Lines(log, in_call, in_call + 1).find("on line") == std::string::npos) ++in_call;
  const std::string later = BoardLog(5, 7, "1994-09-01");
  const struct {
    const char* name;
    std::vector<std::string> logs;
    std::string all;
  } cases[] = {
      {"read twice", {log, log}, log},
      {"grown", {Lines(log, 0, third), Lines(log, 0, 2 * third), log}, log},
      {"trimmed at its front", {log, Lines(log, third)}, log},
      {"trimmed at its front and grown", {Lines(log, 0, 2 * third), Lines(log, third)}, log},
      {"cut in a call", {Lines(log, 0, in_call), Lines(log, in_call)}, log},
      {"cut in a call, read the other way", {Lines(log, in_call), Lines(log, 0, in_call)}, log},
      {"an older copy after the newer", {log, Lines(log, 0, in_call)}, log},
      {"an older copy after a trimmed newer", {Lines(log, third), Lines(log, 0, 2 * third)}, log},
      {"rotated logs read in any order",
       {Lines(log, 2 * third), Lines(log, 0, third), Lines(log, third, 2 * third)},
       log},
      {"a part of a log read before the whole", {Lines(log, third, 2 * third), log}, log},
      {"a part of a log read after the whole", {log, Lines(log, third, 2 * third)}, log},
      {"two unrelated logs", {later, log}, log + later},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOnce(c.logs, c.all);
  }
}

// Cut into two at every line, and read in either order; cut into three, in every order. (A part
// without any record, the lines of a call still going when the log was cut, is a day of its own,
// "no record", until a log that begins with it is read again with its records.)
TEST(History, LogCutAnywhereCountsAsTheWhole) {
  const std::string log = BoardLog(3, 3);
  std::vector<int> records;
  for (int k = 0; k < LineCount(log); ++k) {
    if (Lines(log, k, k + 1).find("logged off") != std::string::npos) records.push_back(k);
  }
  const std::string all = Figures(Read({log}));
  for (int cut = records.front() + 1; cut <= records.back(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string before = Lines(log, 0, cut), after = Lines(log, cut);
    EXPECT_EQ(Figures(Read({before, after})), all);
    EXPECT_EQ(Figures(Read({after, before})), all);
  }
  std::mt19937 random(35);
  const auto cut = [&] {
    return records.front() + 1 + static_cast<int>(random() % (records.back() - records.front()));
  };
  for (int trial = 0; trial < 50; ++trial) {
    int a = cut(), b = cut();
    if (a > b) std::swap(a, b);
    if (std::upper_bound(records.begin(), records.end(), a - 1) ==
        std::upper_bound(records.begin(), records.end(), b - 1)) {
      continue;  // no record between the two cuts
    }
    std::vector<std::string> parts = {Lines(log, 0, a), Lines(log, a, b), Lines(log, b)};
    std::sort(parts.begin(), parts.end());
    do {
      EXPECT_EQ(Figures(Read(parts)), all) << a << " " << b;
    } while (std::next_permutation(parts.begin(), parts.end()));
  }
}

// A board that keeps its log to the last week by cutting the oldest lines, read each night.
TEST(History, LogKeptToItsLastWeekCountsEachDayOnce) {
  const std::string log = BoardLog(21, 5);
  std::vector<int> day_starts;
  for (int k = 0; k < LineCount(log); ++k) {
    if (Lines(log, k, k + 1).find("Call 1 for") != std::string::npos) day_starts.push_back(k - 1);
  }
  std::vector<std::string> nights;
  for (std::size_t night = 1; night < day_starts.size(); ++night) {
    const int from = night < 7 ? 0 : day_starts[night - 7];
    nights.push_back(Lines(log, from, day_starts[night]));
  }
  ExpectOnce(nights, Lines(log, 0, day_starts.back()));
}

// The rows of a history written by version 2.1 are known by their logs' first bytes: the log
// still being written replaces its rows, as it did then.
TEST(History, RowsOfTheEarlierVersionGiveWayToTheirLog) {
  const std::string log = BoardLog(4);
  const testing::ScanResult old = testing::LineByLine(log);
  std::vector<HistoryRow> rows;
  for (const LogDay& day : old.days.days()) {
    rows.push_back({HistoryDate(day.date), {true, LogMark::Of(log), 0}, {}, {}, day.tally, {}, {}});
  }
  std::optional<std::size_t> duplicate;
  History history = History::FromRows(rows, duplicate);
  const RecordCuts cuts = history.Cuts();
  history.Merge(testing::LineByLine(log + log.substr(0, 200), kPhrases, &cuts).days, log);
  EXPECT_EQ(Figures(history), Figures(Read({log + log.substr(0, 200)})));
}

}  // namespace
}  // namespace quorlen
