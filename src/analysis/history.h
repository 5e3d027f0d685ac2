#ifndef QUORLEN_ANALYSIS_HISTORY_H_
#define QUORLEN_ANALYSIS_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_days.h"

namespace quorlen {

// How a log is known again: by its first bytes, as many as it had up to kMarkedBytes when it was
// read. A log that grew since (the same log, appended to) begins with those bytes still; a log
// that rotation began anew does not.
struct LogMark {
  static constexpr std::size_t kMarkedBytes = 4096;
  std::size_t bytes = 0;   // how many of its first bytes are marked
  std::uint64_t hash = 0;  // FNV-1a of them

  static LogMark Of(std::string_view first_bytes);
  // Whether a log that begins with `first_bytes` is the log so marked, perhaps grown.
  bool Marks(std::string_view first_bytes) const;
  // "4096:89abcdef01234567", as the history file records it; false where the text is no mark.
  std::string Text() const;
  static bool Read(std::string_view text, LogMark& mark);
  bool operator==(const LogMark&) const = default;
};

// A record's date as the history keeps it. "MM-DD-YY" is a calendar date in ISO 8601
// ("1994-08-26"), its year 19YY for YY of 80 and more and 20YY below. Any other text keeps its own
// row under a name that cannot be taken for a date and sorts after every date; so does the day of
// a log without a record.
std::string HistoryDate(std::string_view shown_date);
// Whether a text names a day as HistoryDate makes names.
bool IsHistoryDate(std::string_view date);
// Whether a day so named is a calendar date, not a name that is none.
inline bool IsCalendarDate(std::string_view date) {
  return !date.empty() && date[0] >= '0' && date[0] <= '9';
}
// The date in ISO 8601, or empty where the text is no calendar date.
std::string IsoDate(std::string_view shown_date);

// The days since 1970-01-01 of a date in ISO 8601, and the date of such a number: for counting the
// calendar days between two dates.
int DayNumber(std::string_view iso);
std::string DateOfDayNumber(int day);

// The board's history: a row for each day of each log read, known by its date and its log.
struct HistoryRow {
  std::string date;  // as HistoryDate names it
  LogMark source;
  DayTally tally;
  bool operator==(const HistoryRow&) const = default;
};

class History {
 public:
  // The rows in order: by date, the dates before the names that are none, then by log.
  const std::vector<HistoryRow>& rows() const { return rows_; }
  // Adds a row read from the history file; false where a row of that date and log is there.
  bool Add(HistoryRow row);
  void Reserve(std::size_t rows) { rows_.reserve(rows); }
  // The days of a log just read. The rows of every log it is (the same log read before, or read
  // when it was shorter) go; its days take their place.
  void Replace(const LogMark& source, std::string_view first_bytes, const LogDays& days);
  // Each date once, the logs that gave it added up, in order.
  std::vector<HistoryRow> Days() const;

 private:
  std::vector<HistoryRow> rows_;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_HISTORY_H_
