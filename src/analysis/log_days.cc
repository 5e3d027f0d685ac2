/*
 * Gathers a log's calls into rows by date and joins the rows of a log read in parts. Record takes
 * the records in log order: it picks or makes the row for the date, gives it the counts waiting
 * since the record before, and moves the call number on. Append does the same for the rows of a
 * later part, shifting their call numbers. Both start a fresh row where the cuts ask for one, so a
 * date can have several rows, and the date tables name the latest. Keys of records come from
 * KeyOfRecord, and a KeySet answers whether a key is one to cut at.
 */
#include "analysis/log_days.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "base/ascii.h"

namespace quorlen {

namespace {

// The text must hold at least eight bytes. The number depends on the machine's byte order, which
// does no harm while it serves only for lookups in memory.
std::uint64_t DateBytes(std::string_view date) {
  std::uint64_t bytes;
  std::memcpy(&bytes, date.data(), sizeof bytes);
  return bytes;
}

// The number of slots must be a power of two, so that slots - 1 is a mask: 64 slots give 63. The
// product's upper half is used because every bit of the input can reach it.
std::size_t SlotOf(std::uint64_t bytes, std::size_t slots) {
  return static_cast<std::size_t>((bytes * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

// A sum that wraps past 64 bits is below either count: one test for both, which a compiler makes
// without a branch, for the sums of a long history's days run over every count of every day.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a || sum >= kMostCount ? kMostCount : sum;
}

// Eight bytes as a number, the first the lowest, whatever the machine's byte order.
std::uint64_t LittleEndianWord(const unsigned char* bytes) {
  // Going from the last byte down leaves the first one lowest: bytes 1, 2 and six zeros give 2 *
  // 256 + 1 = 513.
  std::uint64_t word = 0;
  for (int k = 7; k >= 0; --k) word = word << 8 | bytes[k];
  return word;
}

}  // namespace

// The names stand in the order in which AppendTallyCounts writes the counts: calls, counters,
// hours. A change to one needs the same change to the other.
std::vector<std::string> TallyColumns() {
  std::vector<std::string> columns = {"calls"};
  for (const CounterRow& row : kCounters) columns.emplace_back(row.name);
  for (int hour = 0; hour < 24; ++hour) {
    columns.push_back(std::string("hour_") + static_cast<char>('0' + hour / 10) +
                      static_cast<char>('0' + hour % 10));
  }
  return columns;
}

void AppendTallyCounts(std::string& text, const DayTally& tally) {
  // Each count at most 20 digits and its comma.
  std::array<char, 21 * (2 + kCounterCount + 24)> counts;
  char* next = counts.data();
  // The comma goes before each count, so the text must already hold the field that these counts
  // follow.
  const auto append = [&](std::uint64_t count) {
    *next++ = ',';
    next = std::to_chars(next, counts.data() + counts.size(), count).ptr;
  };
  append(tally.calls);
  for (const std::uint64_t count : tally.counters) append(count);
  for (const std::uint64_t count : tally.hours) append(count);
  text.append(counts.data(), next);
}

// A count that has reached kMostCount stays there whatever is added, so the order in which tallies
// are added does not change the sums.
void DayTally::Add(const DayTally& other) {
  for (std::size_t c = 0; c < counters.size(); ++c) {
    counters[c] = SaturatingSum(counters[c], other.counters[c]);
  }
  calls = SaturatingSum(calls, other.calls);
  for (std::size_t h = 0; h < hours.size(); ++h) hours[h] = SaturatingSum(hours[h], other.hours[h]);
}

// Every single count must reach the other's. Two tallies can each fail to cover the other, equal
// ones cover each other, and an all-zero one is covered by any.
bool DayTally::Covers(const DayTally& other) const {
  for (std::size_t c = 0; c < counters.size(); ++c) {
    if (counters[c] < other.counters[c]) return false;
  }
  for (std::size_t h = 0; h < hours.size(); ++h) {
    if (hours[h] < other.hours[h]) return false;
  }
  return calls >= other.calls;
}

// Rows of the history hold these keys and are matched against those of a log read later, so the
// same bytes must go on giving the same key. Only the end of a long text counts; a short one is
// filled up with zeros, and its length goes into the hash to set it apart from a text that really
// ends in zeros.
RecordKey KeyOfRecord(std::string_view line_end) {
  const std::string_view kept = line_end.size() <= kRecordKeyBytes
                                    ? line_end
                                    : line_end.substr(line_end.size() - kRecordKeyBytes);
  unsigned char bytes[kRecordKeyBytes] = {};
  std::memcpy(bytes, kept.data(), kept.size());
  // Six rounds of a multiply and a shift, each word mixed into all that came before.
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ kept.size();
  for (std::size_t word = 0; word < kRecordKeyBytes / 8; ++word) {
    hash = (hash ^ LittleEndianWord(bytes + 8 * word)) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  }
  return hash;
}

std::string_view ClockTime(std::string_view time) {
  // The size is tested before any digit is read, so no index runs past a short text. Only the form
  // is tested, not the range of hours and minutes, and the result points into the caller's text.
  const auto digit = [&](std::size_t at) { return IsDigit(time[at]); };
  const bool clock =
      time.size() == 5 && digit(0) && digit(1) && time[2] == ':' && digit(3) && digit(4);
  return clock ? time : std::string_view();
}

// Doubling from 64 keeps the slots a power of two and at least twice the keys, as SlotOf and the
// probing need: 100 keys take 256 slots.
void KeySet::Reserve(std::size_t keys) {
  std::size_t slots = std::max<std::size_t>(64, slots_.size());
  while (slots < 2 * keys) slots *= 2;
  if (slots == slots_.size()) return;
  std::vector<RecordKey> old(slots, 0);
  old.swap(slots_);
  // Insert counts each key again as it goes into the new table.
  count_ = 0;
  for (const RecordKey kept : old) {
    if (kept != 0) Insert(kept);
  }
}

void KeySet::Insert(RecordKey key) {
  // Zero marks an empty slot, so a key of zero is kept as a flag outside the table.
  if (key == 0) {
    holds_zero_ = true;
    return;
  }
  // The table stays at most half full. An empty one gets 64 slots, and the 33rd key, since 2 * 33
  // is more than 64, doubles them to 128.
  if (2 * (count_ + 1) > slots_.size()) Reserve(std::max<std::size_t>(32, slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = SlotOf(key, slots_.size());; slot = (slot + 1) & mask) {
    if (slots_[slot] == key) return;
    if (slots_[slot] == 0) {
      slots_[slot] = key;
      ++count_;
      return;
    }
  }
}

bool KeySet::Holds(RecordKey key) const {
  if (key == 0) return holds_zero_;
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  // The search ends because a table at most half full always has an empty slot to meet.
  for (std::size_t slot = SlotOf(key, slots_.size());; slot = (slot + 1) & mask) {
    if (slots_[slot] == key) return true;
    if (slots_[slot] == 0) return false;
  }
}

// The entry's meaning depends on the date's length: for eight bytes it is the row plus 1, for
// other lengths the row itself, and callers must convert it. The pointer holds only until its
// table grows.
std::size_t* LogDays::LatestRowEntry(std::string_view date) {
  if (date.size() != 8) {
    for (std::size_t& row : other_date_rows_) {
      if (days_[row].date == date) return &row;
    }
    return nullptr;
  }
  if (date_slots_.empty()) return nullptr;
  const std::uint64_t bytes = DateBytes(date);
  for (std::size_t slot = SlotOf(bytes, date_slots_.size());;
       slot = (slot + 1) & (date_slots_.size() - 1)) {
    auto& [key, row_plus_1] = date_slots_[slot];
    // The row, not the key, tells an empty slot, since a date of eight zero bytes would have the
    // key 0 as well.
    if (row_plus_1 == 0) return nullptr;
    if (key == bytes) return &row_plus_1;
  }
}

// The latest row of the date, or a new one where the log has shown none; the days of one date
// mostly follow one another, so the last is asked first. A log may show thousands of dates, each
// found at once.
std::size_t LogDays::DayOf(std::string_view date, const First& first) {
  if (!days_.empty() && days_[last_].date == date) return last_;
  if (const std::size_t* entry = LatestRowEntry(date)) {
    return date.size() == 8 ? *entry - 1 : *entry;
  }
  return NewDay(date, first, false, false);
}

// The row is made before any table names it, so that memory running out at any step leaves every
// table whole.
std::size_t LogDays::NewDay(std::string_view date, const First& first, bool after_cut,
                            bool cut_before) {
  if (date.size() == 8 && 2 * (days_.size() + 1) > date_slots_.size()) GrowDateSlots();
  if (date.size() != 8) other_date_rows_.reserve(other_date_rows_.size() + 1);
  LogDay day;
  day.date = date;
  day.first_key = first.key;
  day.first_time = first.time;
  day.first_call = first.call;
  day.after_cut = after_cut;
  day.cut_before = cut_before;
  days_.push_back(std::move(day));
  const std::size_t made = days_.size() - 1;
  // A cut can give a date a second row. The entry then moves to the new one, and later calls of
  // that date no longer reach the older.
  if (std::size_t* entry = LatestRowEntry(date)) {
    *entry = date.size() == 8 ? made + 1 : made;
  } else if (date.size() != 8) {
    other_date_rows_.push_back(made);
  } else {
    const std::uint64_t bytes = DateBytes(date);
    std::size_t slot = SlotOf(bytes, date_slots_.size());
    while (date_slots_[slot].second != 0) slot = (slot + 1) & (date_slots_.size() - 1);
    date_slots_[slot] = {bytes, made + 1};
  }
  return made;
}

void LogDays::GrowDateSlots() {
  // The new table is filled apart and swapped in last, so a failed allocation leaves the old one
  // in use. The dates in it are distinct, so placing them needs no comparison.
  std::vector<std::pair<std::uint64_t, std::size_t>> grown(
      std::max<std::size_t>(64, 2 * date_slots_.size()), {0, 0});
  for (const auto& [bytes, row_plus_1] : date_slots_) {
    if (row_plus_1 == 0) continue;
    std::size_t slot = SlotOf(bytes, grown.size());
    while (grown[slot].second != 0) slot = (slot + 1) & (grown.size() - 1);
    grown[slot] = {bytes, row_plus_1};
  }
  date_slots_.swap(grown);
}

const DayTally& LogDays::head() const {
  // The result is a reference, so a log without rows needs a tally that outlives the call.
  static const DayTally kNone;
  return days_.empty() ? kNone : days_.front().before;
}

std::size_t LogDays::Record(std::string_view date, RecordKey key, std::string_view time) {
  const bool cut_before = cuts_ != nullptr && cuts_->before.Holds(key);
  // A cut falls before a record that a row of the history begins with, or after one that such a
  // row ends with. The test needs the key of the record before, so last_key_ is replaced only
  // further down, and it means nothing until there has been a call.
  const bool cut = cut_before || (cuts_ != nullptr && calls_ > 0 && cuts_->after.Holds(last_key_));
  const First first{key, ClockTime(time), calls_};
  const std::size_t day = cut ? NewDay(date, first, true, cut_before) : DayOf(date, first);
  LogDay& row = days_[day];
  last_parts_ = row.first_call == calls_ && row.parted();
  (last_parts_ ? row.before : row.tally).Add(waiting_);
  // Cleared once handed over, or the next record would count the same lines again.
  waiting_ = DayTally();
  row.last_key = key;
  row.last_time = first.time;
  // Calls are numbered from 0, so the number is taken before the counter moves on.
  row.last_call = calls_;
  ++calls_;
  last_key_ = key;
  last_ = day;
  return day;
}

// The later part must follow directly on this one. If it holds no record, its lines just go on
// waiting here.
void LogDays::Append(const LogDays& later) {
  if (!later.recorded()) {
    waiting_.Add(later.waiting_);
    return;
  }
  // The room for every row the later part may add, taken first.
  days_.reserve(days_.size() + later.days_.size());
  other_date_rows_.reserve(other_date_rows_.size() + later.other_date_rows_.size());
  while (2 * (days_.size() + later.days_.size()) > date_slots_.size()) GrowDateSlots();
  const std::uint64_t before = calls_;
  for (std::size_t k = 0; k < later.days_.size(); ++k) {
    const LogDay& row = later.days_[k];
    // The later part could not know which record came before its first, so the cut after that
    // record is tested here.
    const bool cut = row.after_cut ||
                     (k == 0 && before > 0 && cuts_ != nullptr && cuts_->after.Holds(last_key_));
    // Call numbers in the later part start at 0 again: with 10 calls here, its call 3 becomes 13.
    const First first{row.first_key, row.first_time, row.first_call + before};
    const std::size_t day = cut || (k == 0 && before == 0)
                                ? NewDay(row.date, first, cut, row.cut_before)
                                : DayOf(row.date, first);
    LogDay& to = days_[day];
    // The later part's first call takes what waited before it here; kept apart where the log is
    // parted there.
    DayTally& before_record = to.first_call == first.call && to.parted() ? to.before : to.tally;
    if (k == 0) {
      before_record.Add(waiting_);
      waiting_ = DayTally();
    }
    // Where the row joined an earlier one, the first calls differ and these lines go into the
    // tally with the rest.
    before_record.Add(row.before);
    to.tally.Add(row.tally);
    to.last_key = row.last_key;
    to.last_time = row.last_time;
    to.last_call = row.last_call + before;
    if (k == later.last_) last_ = day;
  }
  calls_ += later.calls_;
  last_key_ = later.last_key_;
  // Replaced, not added to: what waited here has already gone to the later part's first call.
  waiting_ = later.waiting_;
}

}  // namespace quorlen
