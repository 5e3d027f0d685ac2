/*
 * Sums a list of history days into periods, months, a grid of weekdays and hours, and the busiest
 * day. The functions keep no state of their own and read the list as History::Days orders it:
 * dates ascending, then the names that are no date. TotalsOver and Months rely on that order,
 * while the grid and the busiest day just pass over the names. A period from TotalsOver can go on
 * to StatsOf, which turns it into the form a log's scan gives.
 */
#include "analysis/history_periods.h"

#include <algorithm>
#include <iterator>

namespace quorlen {

namespace {

// "2026-12" to "2027-01".
std::string MonthAfter(const std::string& month) {
  // For "2026-12" the year goes up and 12 % 12 + 1 gives month 1; for "2026-11" the year stays and
  // 11 % 12 + 1 gives 12. The day 1 only completes a date, and the cut to seven characters drops
  // it.
  const int year = std::stoi(month.substr(0, 4));
  const int number = std::stoi(month.substr(5, 2));
  return IsoDateText(number == 12 ? year + 1 : year, number % 12 + 1, 1).substr(0, 7);
}

}  // namespace

int PeriodTotals::DaysCovered() const {
  if (from_date.empty()) return 0;
  return DayNumber(to_date) - DayNumber(from_date) + 1;
}

PeriodTotals TotalsOver(const std::vector<HistoryDay>& days, std::optional<int> days_asked) {
  PeriodTotals period;
  period.days_asked = days_asked;
  // The dates stand first, in order, and the names that are none after them (History::Days); the
  // rows that are no date belong to all of the history, and to no stretch of its days.
  const auto dated_end = std::partition_point(
      days.begin(), days.end(), [](const HistoryDay& day) { return IsCalendarDate(day.date); });
  if (!days_asked) {
    for (auto day = dated_end; day != days.end(); ++day) period.tally.Add(day->tally);
  }
  // Without a dated day the date fields stay empty, which DaysCovered reads as 0 days and StatsOf
  // as no start found.
  if (dated_end == days.begin()) return period;
  int from = DayNumber(days.front().date);
  const HistoryDay& last = *std::prev(dated_end);
  auto first = days.begin();
  if (days_asked) {
    // The period is counted back from the last dated day of the history, not from today: 7 days up
    // to the 31st begin on the 25th.
    const int asked_from = DayNumber(last.date) - *days_asked + 1;
    period.cut_short = asked_from < from;
    from = std::max(from, asked_from);
    // A period of the last days is found from the last back, never through the years before it.
    first = dated_end;
    while (first != days.begin() && DayNumber(std::prev(first)->date) >= from) --first;
  }
  period.from_date = DateOfDayNumber(from);
  period.to_date = last.date;
  for (auto day = first; day != dated_end; ++day) period.tally.Add(day->tally);
  // This can be later than from_date, since the period may open on days the history has no row of.
  if (first != dated_end) period.first_date = first->date;
  period.dates = static_cast<int>(dated_end - first);
  return period;
}

const std::vector<HistoryDay>& DaysUpTo(const std::vector<HistoryDay>& days,
                                        const std::string& last, std::vector<HistoryDay>& kept) {
  // ISO dates compare as text in calendar order. The names that are no date sort after every date,
  // so without the calendar test they would be dropped as past the last one.
  const auto past = [&](const HistoryDay& day) {
    return !last.empty() && IsCalendarDate(day.date) && day.date > last;
  };
  // The result refers either to `days` or to `kept`, so both must outlive its use; `kept` is left
  // as it was when nothing is past.
  if (std::none_of(days.begin(), days.end(), past)) return days;
  kept.clear();
  std::copy_if(days.begin(), days.end(), std::back_inserter(kept),
               [&](const HistoryDay& day) { return !past(day); });
  return kept;
}

CallStats StatsOf(const PeriodTotals& period) {
  CallStats stats;
  for (std::size_t counter = 0; counter < kCounterCount; ++counter) {
    AddCount(stats.counters[counter], period.tally.counters[counter]);
  }
  for (std::size_t hour = 0; hour < 24; ++hour) {
    AddCount(stats.hour_calls[hour], period.tally.hours[hour]);
  }
  stats.start_found = !period.first_date.empty();
  stats.start_date = ShownDateOfIso(period.first_date);
  stats.end_date = ShownDateOfIso(period.to_date);
  return stats;
}

std::vector<MonthTotals> Months(const std::vector<HistoryDay>& days) {
  std::vector<MonthTotals> months;
  for (const HistoryDay& day : days) {
    if (!IsCalendarDate(day.date)) continue;
    const std::string month = day.date.substr(0, 7);
    // A month of which the history holds no day is a month of no calls all the same.
    while (!months.empty() && months.back().month < month) {
      // From "2026-10" to a day in "2027-01" this adds "2026-11" and "2026-12" with no dates, then
      // stops, and the line after the loop adds "2027-01" for the day itself.
      const std::string next = MonthAfter(months.back().month);
      if (next == month) break;
      months.push_back({next, 0, {}});
    }
    if (months.empty() || months.back().month != month) months.push_back({month, 0, {}});
    ++months.back().dates;
    months.back().tally.Add(day.tally);
  }
  return months;
}

WeekGrid CallsByWeekdayAndHour(const std::vector<HistoryDay>& days) {
  WeekGrid grid{};
  for (const HistoryDay& day : days) {
    if (!IsCalendarDate(day.date)) continue;
    auto& weekday = grid[static_cast<std::size_t>(WeekdayOf(DayNumber(day.date)))];
    for (std::size_t hour = 0; hour < 24; ++hour) weekday[hour] += day.tally.hours[hour];
  }
  return grid;
}

const HistoryDay* BusiestDay(const std::vector<HistoryDay>& days) {
  const HistoryDay* busiest = nullptr;
  for (const HistoryDay& day : days) {
    // The strict comparison keeps the earliest of equal days. The pointer leads into `days` and
    // lasts no longer than its elements do.
    if (IsCalendarDate(day.date) &&
        (busiest == nullptr || day.tally.calls > busiest->tally.calls)) {
      busiest = &day;
    }
  }
  return busiest;
}

}  // namespace quorlen
