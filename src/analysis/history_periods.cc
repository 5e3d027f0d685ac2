#include "analysis/history_periods.h"

#include <algorithm>
#include <iterator>

namespace quorlen {

namespace {

// "2026-12" to "2027-01".
std::string MonthAfter(const std::string& month) {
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
  const HistoryDay* first = nullptr;
  const HistoryDay* last = nullptr;
  for (const HistoryDay& day : days) {
    if (!IsCalendarDate(day.date)) continue;
    if (first == nullptr) first = &day;
    last = &day;
  }
  int from = first != nullptr ? DayNumber(first->date) : 0;
  if (last != nullptr && days_asked) {
    const int asked_from = DayNumber(last->date) - *days_asked + 1;
    period.cut_short = asked_from < from;
    from = std::max(from, asked_from);
  }
  if (last != nullptr) {
    period.from_date = DateOfDayNumber(from);
    period.to_date = last->date;
  }
  for (const HistoryDay& day : days) {
    const bool dated = IsCalendarDate(day.date);
    // The rows that are no date belong to all of the history, and to no stretch of its days.
    if (dated ? DayNumber(day.date) < from : days_asked.has_value()) continue;
    period.tally.Add(day.tally);
    if (!dated) continue;
    if (period.first_date.empty()) period.first_date = day.date;
    ++period.dates;
  }
  return period;
}

const std::vector<HistoryDay>& DaysUpTo(const std::vector<HistoryDay>& days,
                                        const std::string& last, std::vector<HistoryDay>& kept) {
  const auto past = [&](const HistoryDay& day) {
    return !last.empty() && IsCalendarDate(day.date) && day.date > last;
  };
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
    if (IsCalendarDate(day.date) &&
        (busiest == nullptr || day.tally.calls > busiest->tally.calls)) {
      busiest = &day;
    }
  }
  return busiest;
}

}  // namespace quorlen
