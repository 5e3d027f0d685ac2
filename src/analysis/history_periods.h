#ifndef QUORLEN_ANALYSIS_HISTORY_PERIODS_H_
#define QUORLEN_ANALYSIS_HISTORY_PERIODS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_stats.h"
#include "analysis/history.h"

namespace quorlen {

// The figures of the history over the periods a sysop and a visitor ask about: its days are the
// calendar days of its rows, each date once (History::Days).

// What a period of the history holds: the last `days_asked` calendar days up to the history's last
// one, or all of it where none is asked; where the history begins later, the days it has.
struct PeriodTotals {
  std::optional<int> days_asked;  // none: all of the history
  // The period's first and last calendar days as far as the history goes (ISO; empty where it
  // has none), and whether the history began after the period would have.
  std::string from_date;
  std::string to_date;
  bool cut_short = false;
  int dates = 0;           // the calendar dates in it that the history has rows of
  std::string first_date;  // the first of those, where a log's first record would stand
  DayTally tally;          // the sums; all of the history's rows where no days are asked

  // The calendar days from the first to the last, both counted.
  int DaysCovered() const;
};

PeriodTotals TotalsOver(const std::vector<HistoryDay>& days, std::optional<int> days_asked);

// The days up to `last` (ISO; every one where it is empty) and those that are no date: the page
// and the JSON file show none past the log's last record, which a record's wrong date could
// make. The days themselves where none lies past it, as on every ordinary night; else a copy in
// `kept`.
const std::vector<HistoryDay>& DaysUpTo(const std::vector<HistoryDay>& days,
                                        const std::string& last, std::vector<HistoryDay>& kept);

// The periods that the page and the JSON file show, by their names there.
struct ShownPeriod {
  std::string_view name;     // the JSON file's
  std::string_view heading;  // the page's
  std::optional<int> days;
};
inline constexpr ShownPeriod kShownPeriods[] = {
    {"last_7_days", "The last 7 days", 7},
    {"last_30_days", "The last 30 days", 30},
    {"last_365_days", "The last 365 days", 365},
    {"all_time", "All of the history", std::nullopt},
};

// The statistics of a period as one scan of its lines would have counted them: each count
// stopping where a single-precision counter stops, the first and last dates as a record shows
// them ("08-26-94"), so that the bulletins' arithmetic is fed as by a log.
CallStats StatsOf(const PeriodTotals& period);

// A month of the history, "2026-12", and what its days hold; every month from its first to its
// last, those it holds no day of too.
struct MonthTotals {
  std::string month;
  int dates = 0;
  DayTally tally;
};
std::vector<MonthTotals> Months(const std::vector<HistoryDay>& days);

// The calls (records) of the dated days by weekday, Monday first, and hour of the day.
using WeekGrid = std::array<std::array<std::uint64_t, 24>, 7>;
WeekGrid CallsByWeekdayAndHour(const std::vector<HistoryDay>& days);

// The weekday of a day number (days since 1970-01-01, a Thursday): Monday is 0.
constexpr int WeekdayOf(int day_number) { return ((day_number % 7) + 7 + 3) % 7; }

// The dated day with the most calls, the earliest of equals; none where there is no dated day.
const HistoryDay* BusiestDay(const std::vector<HistoryDay>& days);

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_HISTORY_PERIODS_H_
