#include "analysis/log_days.h"

namespace quorlen {

void DayTally::Add(const DayTally& other) {
  for (std::size_t c = 0; c < counters.size(); ++c) counters[c] += other.counters[c];
  calls += other.calls;
  for (std::size_t h = 0; h < hours.size(); ++h) hours[h] += other.hours[h];
}

std::size_t LogDays::Day(std::string_view date) {
  if (!days_.empty() && days_[last_].first == date) return last_;
  for (std::size_t day = days_.size(); day-- > 0;) {
    if (days_[day].first == date) return last_ = day;
  }
  days_.emplace_back(std::string(date), DayTally());
  return last_ = days_.size() - 1;
}

std::size_t LogDays::Record(std::string_view date) {
  const std::size_t day = Day(date);
  if (any_waiting_) {
    days_[day].second.Add(waiting_);
    waiting_ = DayTally();
    any_waiting_ = false;
  }
  recorded_ = true;
  return day;
}

void LogDays::Close() {
  const std::size_t day = recorded_ ? last_ : Day("");
  days_[day].second.Add(waiting_);
  waiting_ = DayTally();
  any_waiting_ = false;
}

void LogDays::Append(const LogDays& later) {
  if (!later.recorded_) {
    waiting().Add(later.waiting_);
    return;
  }
  // The later part's first record's day takes what waited before it.
  for (const auto& [date, tally] : later.days_) {
    const std::size_t day = Record(date);
    days_[day].second.Add(tally);
  }
  Day(later.days_[later.last_].first);
  waiting_ = later.waiting_;
  any_waiting_ = later.any_waiting_;
}

}  // namespace quorlen
