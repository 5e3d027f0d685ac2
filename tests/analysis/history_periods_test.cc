// The history over the periods people ask about: the last days up to its last day, or all of it,
// as far as it goes; its months, its weekdays and hours, and its busiest day.
#include "analysis/history_periods.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "analysis/derive_statistics.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/mono_bulletin.h"
#include "support/board_log.h"
#include "support/history_reads.h"
#include "support/scan_results.h"

namespace quorlen {
namespace {

HistoryDay Day(const char* date, std::uint64_t calls, int hour = 0) {
  HistoryDay day{date, {}};
  day.tally.calls = calls;
  day.tally.counters[kNewUsers] = 1;
  day.tally.hours[static_cast<std::size_t>(hour)] = calls;
  return day;
}

// Five dates around a year's end, and a name that is no date, which belongs to all of the history
// alone.
const std::vector<HistoryDay> kDays = {
    Day("2026-12-20", 5, 1), Day("2026-12-25", 9, 20), Day("2026-12-31", 4, 23),
    Day("2027-01-02", 7, 9), Day("2027-01-05", 3, 9),  Day("not a date: 13-01-27", 2, 9),
};

TEST(HistoryPeriods, PeriodsAreTheirDaysUpToTheLastAsFarAsTheHistoryGoes) {
  const struct {
    std::optional<int> days;
    const char* from;
    const char* to;
    bool cut_short;
    int dates;
    std::uint64_t calls;
    int covered;
  } cases[] = {
      {1, "2027-01-05", "2027-01-05", false, 1, 3, 1},
      // A week across the year's end: from 2026-12-30 on.
      {7, "2026-12-30", "2027-01-05", false, 3, 14, 7},
      // A month asked of a history of 17 days: the days it has, and it says so.
      {30, "2026-12-20", "2027-01-05", true, 5, 28, 17},
      {std::nullopt, "2026-12-20", "2027-01-05", false, 5, 30, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days.value_or(0));
    const PeriodTotals period = TotalsOver(kDays, c.days);
    EXPECT_EQ(period.from_date, c.from);
    EXPECT_EQ(period.to_date, c.to);
    EXPECT_EQ(period.cut_short, c.cut_short);
    EXPECT_EQ(period.dates, c.dates);
    EXPECT_EQ(period.tally.calls, c.calls);
    EXPECT_EQ(period.tally.counters[kNewUsers], c.days ? static_cast<std::uint64_t>(c.dates) : 6u);
    EXPECT_EQ(period.DaysCovered(), c.covered);
  }
  // A history without a dated day has no stretch of days, and all of it is what it holds.
  const std::vector<HistoryDay> undated = {Day("no record", 4)};
  EXPECT_EQ(TotalsOver(undated, 7).tally.calls, 0u);
  EXPECT_EQ(TotalsOver(undated, std::nullopt).tally.calls, 4u);
  EXPECT_EQ(TotalsOver(undated, std::nullopt).from_date, "");
}

TEST(HistoryPeriods, MonthsWeekdaysAndTheBusiestDay) {
  const std::vector<MonthTotals> months = Months(kDays);
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].month, "2026-12");
  EXPECT_EQ(months[0].dates, 3);
  EXPECT_EQ(months[0].tally.calls, 18u);
  EXPECT_EQ(months[1].month, "2027-01");
  EXPECT_EQ(months[1].tally.calls, 10u);
  // A month the history holds no day of is there, with nothing in it.
  const std::vector<MonthTotals> gap = Months({Day("2026-10-31", 1), Day("2027-01-01", 2)});
  ASSERT_EQ(gap.size(), 4u);
  EXPECT_EQ(gap[1].month, "2026-11");
  EXPECT_EQ(gap[2].month, "2026-12");
  EXPECT_EQ(gap[2].dates, 0);
  EXPECT_EQ(gap[3].month, "2027-01");
  // 2026-12-20 a Sunday, 12-25 a Friday, 12-31 a Thursday, 2027-01-02 a Saturday, 01-05 a
  // Tuesday; Monday is row 0.
  const WeekGrid grid = CallsByWeekdayAndHour(kDays);
  EXPECT_EQ(grid[6][1], 5u);
  EXPECT_EQ(grid[4][20], 9u);
  EXPECT_EQ(grid[3][23], 4u);
  EXPECT_EQ(grid[5][9], 7u);
  EXPECT_EQ(grid[1][9], 3u);
  std::uint64_t all = 0;
  for (const auto& weekday : grid) {
    for (const std::uint64_t calls : weekday) all += calls;
  }
  EXPECT_EQ(all, 28u);  // the dated days only
  ASSERT_NE(BusiestDay(kDays), nullptr);
  EXPECT_EQ(BusiestDay(kDays)->date, "2026-12-25");
}

// A period's counts stop where the bulletins' single-precision counts stop, and its dates are
// shown as a record shows them.
TEST(HistoryPeriods, StatisticsOfAPeriodAreAsALogWouldCountThem) {
  std::vector<HistoryDay> days = {Day("1994-08-26", 1), Day("1994-08-31", 2)};
  days[1].tally.counters[kBaud2400] = 16777216 + 5;
  const CallStats stats = StatsOf(TotalsOver(days, std::nullopt));
  EXPECT_EQ(stats[kBaud2400], 16777216.0f);
  EXPECT_EQ(stats[kNewUsers], 2.0f);
  EXPECT_EQ(stats.start_date, "08-26-94");
  EXPECT_EQ(stats.end_date, "08-31-94");
  EXPECT_TRUE(stats.start_found);
}

// The history of exactly one log gives, over all of it, what the log gives: its statistics, so its
// bulletins byte for byte.
TEST(HistoryPeriods, AllOfAOneLogHistoryIsThatLog) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const std::string log = testing::BoardLog(1 + seed * 3, seed);
    const CallStats scanned = testing::LineByLine(log).stats;
    const CallStats summed = StatsOf(TotalsOver(testing::ReadInTurn({log}).Days(), std::nullopt));
    EXPECT_EQ(summed, scanned);
    BulletinInputs from_log{
        "Board", 4, scanned.start_date, scanned.end_date, DeriveStatistics(scanned), "Sysop"};
    BulletinInputs from_history{
        "Board", 4, summed.start_date, summed.end_date, DeriveStatistics(summed), "Sysop"};
    EXPECT_EQ(MonoBulletinLines(from_history), MonoBulletinLines(from_log));
    EXPECT_EQ(AnsiBulletinLines(from_history), AnsiBulletinLines(from_log));
  }
}

}  // namespace
}  // namespace quorlen
