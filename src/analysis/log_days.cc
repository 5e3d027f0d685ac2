/*
 * Sorts a log's counts into days by date text, in the order the dates first appear. Record finds
 * or makes the day through Day and hands it the lines that waited for it; Close gives the leftover
 * lines to the last record's day. Append folds in the days of a later part, so parts must be
 * joined in log order. Day leaves its result in last_, which Close relies on.
 */
#include "analysis/log_days.h"

#include <algorithm>
#include <cstring>

namespace quorlen {

namespace {

// Needs eight readable bytes; callers pass only dates of exactly eight, so equal numbers mean
// equal dates.
std::uint64_t DateBytes(std::string_view date) {
  std::uint64_t bytes;
  std::memcpy(&bytes, date.data(), sizeof bytes);
  return bytes;
}

std::size_t SlotOf(std::uint64_t bytes, std::size_t slots) {
  return static_cast<std::size_t>((bytes * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

}  // namespace

void DayTally::Add(const DayTally& other) {
  for (std::size_t c = 0; c < counters.size(); ++c) counters[c] += other.counters[c];
  calls += other.calls;
  for (std::size_t h = 0; h < hours.size(); ++h) hours[h] += other.hours[h];
}

std::size_t LogDays::Day(std::string_view date) {
  if (!days_.empty() && days_[last_].first == date) return last_;
  if (date.size() != 8) {
    for (const std::size_t place : other_places_) {
      if (days_[place].first == date) return last_ = place;
    }
    other_places_.push_back(days_.size());
    return last_ = NewDay(date);
  }
  // Growing before the probe keeps a slot free, so the loop below ends. With 32 days in 64 slots,
  // 2 * 33 exceeds 64 and the table doubles to 128.
  if (2 * (days_.size() + 1) > places_.size()) GrowPlaces();
  const std::uint64_t bytes = DateBytes(date);
  for (std::size_t slot = SlotOf(bytes, places_.size());;
       slot = (slot + 1) & (places_.size() - 1)) {
    auto& [key, place] = places_[slot];
    if (place == 0) {
      key = bytes;
      place = days_.size() + 1;
      return last_ = NewDay(date);
    }
    if (key == bytes) return last_ = place - 1;
  }
}

std::size_t LogDays::NewDay(std::string_view date) {
  days_.emplace_back(std::string(date), DayTally());
  return days_.size() - 1;
}

void LogDays::GrowPlaces() {
  places_.assign(std::max<std::size_t>(64, 2 * places_.size()), {0, 0});
  for (std::size_t day = 0; day < days_.size(); ++day) {
    const std::string& date = days_[day].first;
    if (date.size() != 8) continue;
    const std::uint64_t bytes = DateBytes(date);
    std::size_t slot = SlotOf(bytes, places_.size());
    while (places_[slot].second != 0) slot = (slot + 1) & (places_.size() - 1);
    places_[slot] = {bytes, day + 1};
  }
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
  // Called only to set last_: if the later part's records run A, B, A, the loop above leaves last_
  // at B, but the lines after them belong to A.
  Day(later.days_[later.last_].first);
  waiting_ = later.waiting_;
  any_waiting_ = later.any_waiting_;
}

}  // namespace quorlen
