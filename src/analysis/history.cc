#include "analysis/history.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <unordered_map>

#include "base/ascii.h"
#include "host/large_blocks.h"

namespace quorlen {

namespace {

constexpr std::string_view kNoRecord = "no record";
constexpr std::string_view kNotADate = "not a date: ";

// The bytes of a text that is no date, in ASCII: a code-page-437 letter, or a backslash, as "\xHH".
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      escaped += c;
    } else {
      AppendHexEscaped(escaped, c);
    }
  }
  return escaped;
}

}  // namespace

std::string HistoryDate(std::string_view shown) {
  if (shown.empty()) return std::string(kNoRecord);
  if (std::string iso = IsoDate(shown); !iso.empty()) return iso;
  return std::string(kNotADate) + Escaped(shown);
}

bool IsHistoryDate(std::string_view date) {
  if (date == kNoRecord) return true;
  if (date.starts_with(kNotADate)) {
    return std::all_of(date.begin(), date.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x20 && byte < 0x7F;
    });
  }
  // "1994-08-26" is "08-26-94" written otherwise, within the years it can stand for.
  return date.size() == 10 && IsoDate(ShownDateOfIso(date)) == date;
}

namespace {

// Rows stand in this order, and no two share all of it: a log's head and its first calls share
// their date, log and first record, and differ in their kind.
auto Identity(const HistoryRow& row) {
  return std::tuple<const std::string&, const RowSource&, const std::optional<RecordKey>&, bool>(
      row.date, row.source, row.first, row.last.has_value());
}

bool Before(const HistoryRow& a, const HistoryRow& b) { return Identity(a) < Identity(b); }

// Where a log holds each key its rows begin and end with: the first call of the first row that
// begins with it, the last of the last that ends with it.
struct CallOrdinals {
  std::unordered_map<RecordKey, std::uint64_t> first;
  std::unordered_map<RecordKey, std::uint64_t> last;

  explicit CallOrdinals(const LogDays& log) {
    for (const LogDay& day : log.days()) {
      const auto [begun, fresh] = first.try_emplace(day.first_key, day.first_call);
      if (!fresh) begun->second = std::min(begun->second, day.first_call);
      std::uint64_t& ended = last[day.last_key];
      ended = std::max(ended, day.last_call);
    }
  }

  static std::optional<std::uint64_t> Find(const std::unordered_map<RecordKey, std::uint64_t>& in,
                                           RecordKey key) {
    const auto found = in.find(key);
    if (found == in.end()) return std::nullopt;
    return found->second;
  }
};

// Merges the few sorted `added` into the sorted `rows`, from the back, the rows before the first
// added one unmoved: a night's log adds a handful of days, mostly at the end, and a merge through a
// buffer would copy the whole history for them. Of two equal rows, the one of `rows` stays first.
void MergeFromTheBack(std::vector<HistoryRow>& rows, std::vector<HistoryRow>& added) {
  std::size_t kept = rows.size();
  std::size_t left = added.size();
  rows.resize(kept + left);
  for (std::size_t to = rows.size(); left > 0;) {
    if (kept > 0 && Before(added[left - 1], rows[kept - 1])) {
      rows[--to] = std::move(rows[--kept]);
    } else {
      rows[--to] = std::move(added[--left]);
    }
  }
}

}  // namespace

History History::FromRows(std::vector<HistoryRow> rows, std::optional<std::size_t>& duplicate) {
  History history;
  duplicate.reset();
  // A history this program wrote is in order already, and read without a copy.
  if (std::is_sorted(rows.begin(), rows.end(), Before)) {
    for (std::size_t k = 1; k < rows.size() && !duplicate; ++k) {
      if (Identity(rows[k - 1]) == Identity(rows[k])) duplicate = k;
    }
    if (!duplicate) history.rows_ = std::move(rows);
    return history;
  }
  std::vector<std::size_t> order(rows.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Before(rows[a], rows[b]); });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (Identity(rows[order[k - 1]]) != Identity(rows[order[k]])) continue;
    const std::size_t later = std::max(order[k - 1], order[k]);
    duplicate = duplicate ? std::min(*duplicate, later) : later;
  }
  if (duplicate) return history;
  history.rows_.reserve(rows.size() + 366);
  for (const std::size_t k : order) history.rows_.push_back(std::move(rows[k]));
  return history;
}

RecordCuts History::Cuts() const {
  RecordCuts cuts;
  cuts.before.Reserve(rows_.size());
  cuts.after.Reserve(rows_.size());
  for (const HistoryRow& row : rows_) {
    if (row.first) cuts.before.Insert(*row.first);
    if (row.last) cuts.after.Insert(*row.last);
  }
  return cuts;
}

// What a log just read does to the rows of the history, and what it adds to them. Each row of
// calls is held by the log whole (it goes: the log's own rows count its calls), in part (it stays,
// and the log's calls it holds do not count again), or not at all (it stays). The log is a stretch
// of the board's calls, as every log is: a row holds the log's beginning where the log holds the
// row's last call but not its first, and the log's end where the log holds its first call but not
// its last. Lines before a record, or after one, that the history holds (a head, a tail) go where
// the log holds that record with the call beside it, since its own figures count them; where it
// holds the record alone, at its end, the longer of the two parts of the same call stays.
class History::Merger {
 public:
  Merger(std::vector<HistoryRow>& rows, const LogDays& log, std::string_view first_bytes)
      : rows_(rows),
        log_(log),
        first_bytes_(first_bytes),
        ordinals_(log),
        calls_(log.calls()),
        held_from_(calls_),
        keep_(rows.size(), true) {
    if (log.recorded()) {
      source_.log = log.days().front().first_key;
    } else {
      source_ = {true, LogMark::Of(first_bytes), 0};
    }
  }

  // Returns how many rows at the front of the history stay in their order.
  std::size_t Merge() {
    WeighCalls();
    WeighHead();
    for (const std::size_t k : heads_) WeighHead(rows_[k], k);
    WeighTails();
    AddLogRows();
    AddWaitingLines();
    return Compact();
  }

 private:
  bool Counted(std::uint64_t call) const { return call >= held_before_ && call < held_from_; }

  // Whether a log of the history goes on from a record: a row of calls ends with it, and no tail
  // follows it. A log's tail row follows its last record, even where no line came after it.
  bool LogGoesOnFrom(RecordKey record) const {
    bool ends_calls = false;
    for (const HistoryRow& row : rows_) {
      if (row.last != record) continue;
      if (row.IsTail()) return false;
      ends_calls |= row.IsCalls();
    }
    return ends_calls;
  }

  void WeighCalls() {
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      HistoryRow& row = rows_[k];
      if (row.IsHead() || row.IsTail()) {
        (row.IsHead() ? heads_ : tails_).push_back(k);
      } else if (row.IsMarked()) {
        keep_[k] = !row.source.mark.Marks(first_bytes_);
      } else {
        keep_[k] = WeighCallsRow(row);
        // The rows kept that begin their logs: their first calls' lines before the record are
        // their logs' heads, not theirs.
        if (keep_[k] && !row.source.marked && row.source.log == *row.first) {
          beginning_logs_.emplace(*row.first, k);
        }
      }
    }
  }

  // Whether the row stays.
  bool WeighCallsRow(const HistoryRow& row) {
    const auto first = CallOrdinals::Find(ordinals_.first, *row.first);
    const auto last = CallOrdinals::Find(ordinals_.last, *row.last);
    // The log holds the row whole, and counts it itself; but where the log begins with the row's
    // first call, that call may be cut in the log, and whole in the row, unless the row begins its
    // own log there: the row is kept, and holds the log's calls to its last.
    const bool begins_its_log = !row.source.marked && row.source.log == *row.first;
    if (first && last && (*first > 0 || begins_its_log)) return false;
    if (last && (first || *last < row.tally.calls)) {
      held_before_ = std::max(held_before_, *last + 1);
    } else if (first && calls_ - *first <= row.tally.calls) {
      held_from_ = std::min(held_from_, *first);
      tail_held_ = true;
    } else if (first || last) {
      // The log holds more of the calls around the row than the row does: its middle was changed
      // since the row was read, and the log as it stands now is what counts.
      return false;
    }
    return true;
  }

  // A log's first call that a row holds holds its head too, but for a row that begins its own log
  // there, whose log's head (stored, or none) is what to weigh it against.
  void WeighHead() {
    head_held_ = !Counted(0);
    head_source_ = source_;
    if (!head_held_ || !log_.recorded()) return;
    const auto holder = beginning_logs_.find(log_.days().front().first_key);
    if (holder == beginning_logs_.end()) return;
    head_held_ = false;
    head_source_ = rows_[holder->second].source;
  }

  void WeighHead(HistoryRow& head, std::size_t k) {
    const auto at = CallOrdinals::Find(ordinals_.first, *head.first);
    if (!at) return;
    if (*at > 0) {
      if (Counted(*at)) keep_[k] = false;
      heads_kept_.emplace(*head.first, k);
      return;
    }
    if (log_.head().Covers(head.tally)) {
      keep_[k] = false;
      head_held_ = false;
      return;
    }
    if (Counted(0)) head.source = source_;
    head_held_ = true;
  }

  void WeighTails() {
    // The log ends with a record that a log of the history goes on from: the call after it is
    // that log's, and the log's lines after that record are part of it.
    if (log_.recorded()) tail_held_ |= LogGoesOnFrom(log_.last_key());
    for (const std::size_t k : tails_) {
      HistoryRow& tail = rows_[k];
      const auto after = CallOrdinals::Find(ordinals_.last, *tail.last);
      if (!after) continue;
      if (*after + 1 < calls_) {
        keep_[k] = !Counted(*after + 1);
      } else if (!tail_held_ && log_.tail().Covers(tail.tally)) {
        keep_[k] = false;
      } else {
        if (Counted(*after)) tail.source = source_;
        tail_held_ = true;
      }
    }
  }

  // The log's own rows, but those the history holds; rows of one date that follow one another join
  // again where a cut parted them for rows that are gone now.
  void AddLogRows() {
    std::optional<std::uint64_t> last_joined;
    for (const LogDay& day : log_.days()) {
      DayTally tally = day.tally;
      if (day.first_call > 0) PlaceLinesBefore(day, tally);
      if (day.last_call < held_before_ || day.first_call >= held_from_) continue;
      std::string date = HistoryDate(day.date);
      if (last_joined && *last_joined + 1 == day.first_call && !added_.empty() &&
          added_.back().IsCalls() && added_.back().date == date) {
        added_.back().last = day.last_key;
        added_.back().last_time = day.last_time;
        added_.back().tally.Add(tally);
      } else {
        added_.push_back({std::move(date), source_, day.first_key, day.last_key, tally,
                          day.first_time, day.last_time});
      }
      last_joined = day.last_call;
    }
  }

  // A call a cut parted: its lines before its record are its row's, or, where a row the history
  // holds has the call, the head of that row's log, as far as either holds them.
  void PlaceLinesBefore(const LogDay& day, DayTally& tally) {
    if (day.before.Empty()) return;
    if (Counted(day.first_call)) {
      tally.Add(day.before);
    } else if (const auto kept = heads_kept_.find(day.first_key); kept != heads_kept_.end()) {
      HistoryRow& head = rows_[kept->second];
      if (day.before.Covers(head.tally)) head.tally = day.before;
    } else if (const auto call = beginning_logs_.find(day.first_key);
               call != beginning_logs_.end()) {
      const HistoryRow& holder = rows_[call->second];
      added_.push_back(
          {holder.date, holder.source, day.first_key, std::nullopt, day.before, {}, {}});
    }
  }

  // The log's head and tail, on the days of their records until PlaceWaitingLines finds where the
  // board went on; or a log without a record, known by its first bytes.
  void AddWaitingLines() {
    if (!log_.recorded()) {
      if (!log_.tail().Empty() && source_.mark.bytes > 0) {
        added_.push_back(
            {std::string(kNoRecord), source_, std::nullopt, std::nullopt, log_.tail(), {}, {}});
      }
      return;
    }
    const LogDay& first = log_.days().front();
    if (!head_held_ && !log_.head().Empty()) {
      added_.push_back({HistoryDate(first.date),
                        head_source_,
                        first.first_key,
                        std::nullopt,
                        log_.head(),
                        {},
                        {}});
    }
    if (tail_held_) return;
    std::string date;
    for (const LogDay& day : log_.days()) {
      if (day.last_call + 1 == calls_) date = HistoryDate(day.date);
    }
    added_.push_back({date, source_, std::nullopt, log_.last_key(), log_.tail(), {}, {}});
  }

  // The rows kept, in their order and in their own room, then the rows added.
  std::size_t Compact() {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      if (!keep_[k]) continue;
      if (kept != k) rows_[kept] = std::move(rows_[k]);
      ++kept;
    }
    rows_.resize(kept);
    for (HistoryRow& row : added_) rows_.push_back(std::move(row));
    return kept;
  }

  std::vector<HistoryRow>& rows_;
  const LogDays& log_;
  std::string_view first_bytes_;
  const CallOrdinals ordinals_;
  const std::uint64_t calls_;
  std::uint64_t held_before_ = 0;  // the log's calls before this are a row's already
  std::uint64_t held_from_;        // and so are those from this on, and the log's tail
  bool head_held_ = false;
  bool tail_held_ = false;
  RowSource source_;
  RowSource head_source_;
  std::vector<bool> keep_;
  std::vector<std::size_t> heads_, tails_;
  std::unordered_map<RecordKey, std::size_t> beginning_logs_;
  std::unordered_map<RecordKey, std::size_t> heads_kept_;
  std::vector<HistoryRow> added_;
};

void History::Merge(const LogDays& log, std::string_view first_bytes) {
  const std::size_t in_order = Merger(rows_, log, first_bytes).Merge();
  Order(in_order, PlaceWaitingLines());
}

// The lines before a log's first record belong to that record's day. The lines after a log's
// last belong to the day of the next record the board logged: the first record, from that one's
// day and time on, of a row of calls of another log; that record's own day where no other log goes
// on from there.
std::vector<bool> History::PlaceWaitingLines() {
  // Only the records that a head begins with, or a tail follows, are looked up.
  KeySet heads, tails;
  for (const HistoryRow& row : rows_) {
    if (row.IsHead()) heads.Insert(*row.first);
    if (row.IsTail()) tails.Insert(*row.last);
  }
  std::vector<bool> moved(rows_.size(), false);
  if (heads.empty() && tails.empty()) return moved;
  std::unordered_map<RecordKey, const HistoryRow*> beginning, ending;
  std::vector<const HistoryRow*> starts;
  for (const HistoryRow& row : rows_) {
    if (!row.IsCalls()) continue;
    if (heads.Holds(*row.first)) beginning.emplace(*row.first, &row);
    if (tails.Holds(*row.last)) ending.emplace(*row.last, &row);
    if (IsCalendarDate(row.date)) starts.push_back(&row);
  }
  const auto start = [](const HistoryRow* row) { return std::tie(row->date, row->first_time); };
  const auto earlier = [&](const HistoryRow* a, const HistoryRow* b) {
    return start(a) < start(b);
  };
  // The rows are in order by date, and a date rarely holds calls of two logs.
  if (!std::is_sorted(starts.begin(), starts.end(), earlier)) {
    std::sort(starts.begin(), starts.end(), earlier);
  }
  const auto move_to = [&](HistoryRow& row, const std::string& date) {
    if (row.date == date) return;
    moved[static_cast<std::size_t>(&row - rows_.data())] = true;
    row.date = date;
  };
  for (HistoryRow& row : rows_) {
    if (row.IsHead()) {
      if (const auto call = beginning.find(*row.first); call != beginning.end()) {
        move_to(row, call->second->date);
      }
      continue;
    }
    if (!row.IsTail()) continue;
    const auto anchor = ending.find(*row.last);
    if (anchor == ending.end()) continue;
    const HistoryRow& followed = *anchor->second;
    if (!IsCalendarDate(followed.date)) {
      move_to(row, followed.date);
      continue;
    }
    const auto after = std::tie(followed.date, followed.last_time);
    auto next =
        std::lower_bound(starts.begin(), starts.end(), after,
                         [&](const HistoryRow* day, const auto& at) { return start(day) < at; });
    while (next != starts.end() && (*next)->source == followed.source) ++next;
    move_to(row, next != starts.end() ? (*next)->date : followed.date);
  }
  return moved;
}

// In order, and each row once: two that came to stand for one date, log and first record (calls
// whose records read alike, say) are one. The first `in_order` rows are in order, but for those
// `moved` to another date; the rest, and those, are few: they are sorted and merged in.
void History::Order(std::size_t in_order, const std::vector<bool>& moved) {
  std::vector<HistoryRow> added;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (k >= in_order || moved[k]) {
      added.push_back(std::move(rows_[k]));
    } else {
      if (kept != k) rows_[kept] = std::move(rows_[k]);
      ++kept;
    }
  }
  std::sort(added.begin(), added.end(), Before);
  rows_.resize(kept);
  MergeFromTheBack(rows_, added);
  kept = 0;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (kept > 0 && Identity(rows_[kept - 1]) == Identity(rows_[k])) {
      rows_[kept - 1].tally.Add(rows_[k].tally);
      if (rows_[k].last) rows_[kept - 1].last = rows_[k].last;
      continue;
    }
    if (kept != k) rows_[kept] = std::move(rows_[k]);
    ++kept;
  }
  rows_.resize(kept);
}

std::vector<HistoryDay> History::Days() const {
  std::vector<HistoryDay> days;
  days.reserve(rows_.size());
  FillingLargeBlock(days.data(), days.capacity() * sizeof(HistoryDay));
  for (const HistoryRow& row : rows_) {
    if (!days.empty() && days.back().date == row.date) {
      days.back().tally.Add(row.tally);
    } else {
      days.push_back({row.date, row.tally});
    }
  }
  return days;
}

}  // namespace quorlen
