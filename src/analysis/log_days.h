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

// The most a count of the history may be: the largest whole number a JSON reader keeps exactly.
// Sums stop there rather than wrap.
inline constexpr std::uint64_t kMostCount = (std::uint64_t{1} << 53) - 1;

// What one day of a log counted, as whole numbers: the lines that held each phrase, its calls (the
// records that carry its date) and those calls by hour.
// The names of a tally's counts, in the order the history file and the JSON file give them:
// "calls", every counter by its stable name, "hour_00" to "hour_23".
std::vector<std::string> TallyColumns();

struct DayTally {
  std::array<std::uint64_t, kCounterCount> counters{};
  std::uint64_t calls = 0;
  std::array<std::uint64_t, 24> hours{};

  // Adds the other's counts, each stopping at kMostCount.
  void Add(const DayTally& other);
  // Whether every count is at least the other's: of two beginnings of the same lines, the longer.
  bool Covers(const DayTally& other) const;
  bool Empty() const { return *this == DayTally(); }
  bool operator==(const DayTally&) const = default;
};

// Appends a tally's counts in the order of its columns, each after a comma.
void AppendTallyCounts(std::string& text, const DayTally& tally);

// What tells one call from every other: a hash of the last kRecordKeyBytes bytes of its record's
// line (the line end left out), which hold the caller's name and the date and time the call ended.
// The same call has the same key in every log that holds it, whatever stands before it, on every
// machine: the history keeps keys, so the hash never changes.
using RecordKey = std::uint64_t;
inline constexpr std::size_t kRecordKeyBytes = 48;
// The key of a record whose line ends with `line_end` (at most its last kRecordKeyBytes are used).
RecordKey KeyOfRecord(std::string_view line_end);
// A record's time ("14:11") where it is one, for putting records of one day in order; empty where
// the text is none.
std::string_view ClockTime(std::string_view time);

// A set of keys, looked up at the speed of the scan: open addressing, at most half full.
class KeySet {
 public:
  // Room for `keys` keys, so that inserting them never grows the table.
  void Reserve(std::size_t keys);
  void Insert(RecordKey key);
  bool Holds(RecordKey key) const;
  bool empty() const { return count_ == 0 && !holds_zero_; }

 private:
  std::vector<RecordKey> slots_;  // 0 where free; the key 0 is told apart
  std::size_t count_ = 0;
  bool holds_zero_ = false;
};

// Where a log's calls are parted into rows of their own, so that every stretch of it that the
// history already holds from another log is a whole number of rows: before each call that a row
// of the history begins with, and after each call that one ends with.
struct RecordCuts {
  KeySet before;
  KeySet after;
  bool empty() const { return before.empty() && after.empty(); }
};

// One row of a log's days: calls of one date, in the order the log holds them, from its first
// record to its last (calls of that date that came earlier, with other dates between, join it, but
// never across a cut). Each counted line belongs to the call it is part of, whose record is the
// next "logged off at" line at or after it.
struct LogDay {
  std::string date;  // as the bulletins show it
  RecordKey first_key = 0;
  RecordKey last_key = 0;
  std::string first_time;  // of its first and last records, as ClockTime keeps them
  std::string last_time;
  std::uint64_t first_call = 0;  // the ordinals of its first and last records in the log
  std::uint64_t last_call = 0;
  bool after_cut = false;   // begun by a cut, never joined to the calls before it
  bool cut_before = false;  // begun by a cut before its first record, which parts it (below)
  // Where the row is parted (the log's first row, or one a cut before its first record began), the
  // lines of its first call, its record's line among them; the rest of its lines in `tally`, and
  // its calls and their hours. The first row's are the log's head: the part of that call that the
  // log holds.
  DayTally before;
  DayTally tally;
  bool parted() const { return first_call == 0 || cut_before; }
  bool operator==(const LogDay&) const = default;
};

// The days of a log: its rows, the first of which holds apart the lines before its first record
// (its head), which a log cut in a call begins with; and the lines after its last record (its
// tail), which wait for the call they are part of. In a log without a record every line is its
// tail.
class LogDays {
 public:
  explicit LogDays(const RecordCuts* cuts = nullptr) : cuts_(cuts) {}

  // A record of the date and time: the lines waiting for their record, its own line's among them,
  // are its call's. Returns its row.
  std::size_t Record(std::string_view date, RecordKey key, std::string_view time = {});
  DayTally& At(std::size_t day) { return days_[day].tally; }
  // Whether the last record began a parted row (LogDay::before), where the lines before it go.
  bool LastRecordParts() const { return last_parts_; }
  DayTally& Before(std::size_t day) { return days_[day].before; }
  // The lines since the last record, whose call is not known yet; at the log's end, its tail.
  DayTally& waiting() { return waiting_; }
  // What the part of a log after this one counted: its lines before its first record wait for
  // that record with the lines still waiting here. As if one scan had read both. Memory running
  // out leaves this as it was: the room is taken before anything changes.
  void Append(const LogDays& later);

  const std::vector<LogDay>& days() const { return days_; }
  const DayTally& head() const;
  const DayTally& tail() const { return waiting_; }
  bool recorded() const { return calls_ > 0; }
  std::uint64_t calls() const { return calls_; }
  RecordKey last_key() const { return last_key_; }
  const RecordCuts* cuts() const { return cuts_; }
  bool operator==(const LogDays& other) const {
    return days_ == other.days_ && waiting_ == other.waiting_;
  }

 private:
  // The first record of a row: its key, time and ordinal.
  struct First {
    RecordKey key;
    std::string_view time;
    std::uint64_t call;
  };
  std::size_t DayOf(std::string_view date, const First& first);
  std::size_t NewDay(std::string_view date, const First& first, bool after_cut, bool cut_before);
  std::size_t* LatestRowEntry(std::string_view date);
  void GrowDateSlots();

  const RecordCuts* cuts_;
  std::vector<LogDay> days_;
  // The latest row of each date whose text is eight bytes, as a record's is, by those bytes: a
  // table of open addressing, never more than half full, with no allocation for each day; a slot
  // holds the bytes and the row plus 1, 0 where it is free. The latest rows of the few others.
  std::vector<std::pair<std::uint64_t, std::size_t>> date_slots_;
  std::vector<std::size_t> other_date_rows_;
  std::size_t last_ = 0;  // the row of the last record
  std::uint64_t calls_ = 0;
  RecordKey last_key_ = 0;
  bool last_parts_ = false;
  DayTally waiting_;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_LOG_DAYS_H_
