#ifndef QUORLEN_ANALYSIS_HISTORY_H_
#define QUORLEN_ANALYSIS_HISTORY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calendar.h"
#include "analysis/log_days.h"
#include "analysis/row_source.h"

namespace quorlen {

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

// A row of the board's history: what a log counted on one date, in one of four kinds.
//   calls  a stretch of a log's calls of one date: the keys of its first and last records
//   head   the lines before a log's first record, the part of that record's call that the log
//          holds: the key of that record (first)
//   tail   the lines after a log's last record, which wait for the call they are part of: the key
//          of the record they follow (last); they belong to the day of the next record the board
//          logged, which the times of the records tell
//   marked the lines of a log without a record, or a row of version 2.1: no keys at all
struct HistoryRow {
  std::string date;  // as HistoryDate names it
  RowSource source;
  std::optional<RecordKey> first;
  std::optional<RecordKey> last;
  DayTally tally;
  std::string first_time;  // of the first and last records of calls, as ClockTime keeps them
  std::string last_time;

  bool IsCalls() const { return first && last; }
  bool IsHead() const { return first && !last; }
  bool IsTail() const { return !first && last; }
  bool IsMarked() const { return !first && !last; }
  bool operator==(const HistoryRow&) const = default;
};

// The figures of one date, the logs that gave it added up.
struct HistoryDay {
  std::string date;
  DayTally tally;
};

// The board's history: every call the board logged counted once, in whatever logs it was read,
// in whatever order, and however often. A call is known by its record's key: a log read again, or
// grown, or cut at its front, or an older copy of it, or a log cut in two (in a call too) and read
// in either order, adds each call once; the lines after a log's last record wait for the board's
// next record. The stretches of a log that the history holds are whole rows, since the log is cut
// where the rows begin and end (Cuts).
class History {
 public:
  History() = default;
  // From rows in any order. Where two rows stand for one date, log and first record, `duplicate`
  // gets the place of the later among `rows`, and the history is empty.
  static History FromRows(std::vector<HistoryRow> rows, std::optional<std::size_t>& duplicate);

  // The rows in order: by date, the dates before the names that are none, then by log.
  const std::vector<HistoryRow>& rows() const { return rows_; }
  // Where a log read now must be cut.
  RecordCuts Cuts() const;
  // The days of a log just read, scanned with Cuts(), whose first bytes are `first_bytes`.
  void Merge(const LogDays& log, std::string_view first_bytes);
  // Each date once, the logs that gave it added up, in order.
  std::vector<HistoryDay> Days() const;

 private:
  class Merger;
  // Returns which rows it gave another date.
  std::vector<bool> PlaceWaitingLines();
  void Order(std::size_t in_order, const std::vector<bool>& moved);

  std::vector<HistoryRow> rows_;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_HISTORY_H_
