#ifndef QUORLEN_ANALYSIS_LOG_DAYS_H_
#define QUORLEN_ANALYSIS_LOG_DAYS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/counters.h"

namespace quorlen {

// What one day of a log counted, as whole numbers: the lines that held each phrase, its calls (the
// records that carry its date) and those calls by hour.
struct DayTally {
  std::array<std::uint64_t, kCounterCount> counters{};
  std::uint64_t calls = 0;
  std::array<std::uint64_t, 24> hours{};

  void Add(const DayTally& other);
  bool operator==(const DayTally&) const = default;
};

// The days of a log. Each counted line belongs to one day: the day of the call it is part of,
// which is the date of that call's record, the next "logged off at" line at or after it; the lines
// after the last record belong to the last record's day. A log without a record has one day, whose
// date is empty. The days stand in the order their first records do, each under its date as the
// bulletins show it.
class LogDays {
 public:
  using Days = std::vector<std::pair<std::string, DayTally>>;

  // The day of a date, made where the log shows it first; the days of one date mostly follow one
  // another, so the last is asked first. A day is known by its place, which stays. A log may
  // show thousands of dates, each found at once.
  std::size_t Day(std::string_view date);
  DayTally& At(std::size_t day) { return days_[day].second; }
  // A record of the date: the lines waiting for their record are that day's. Returns its day.
  std::size_t Record(std::string_view date);
  // The lines since the last record, whose day is not known yet.
  DayTally& waiting() {
    any_waiting_ = true;
    return waiting_;
  }
  // The lines still waiting go to the last record's day, or to the day of no date where there is
  // none.
  void Close();
  // What the part of a log after this one counted: its lines before its first record wait for
  // that record with the lines still waiting here.
  void Append(const LogDays& later);

  const Days& days() const { return days_; }
  bool operator==(const LogDays& other) const { return days_ == other.days_; }

 private:
  std::size_t NewDay(std::string_view date);
  void GrowPlaces();

  Days days_;
  // The places of the days whose dates are eight bytes, as a record's are, by those bytes: a table
  // of open addressing, never more than half full, with no allocation for each day; a slot holds
  // the bytes and the place plus 1, 0 where it is free. The places of the few others, in order.
  std::vector<std::pair<std::uint64_t, std::size_t>> places_;
  std::vector<std::size_t> other_places_;
  std::size_t last_ = 0;   // the day the last record was of
  bool recorded_ = false;  // whether a record was seen
  DayTally waiting_;
  bool any_waiting_ = false;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_LOG_DAYS_H_
