#include "analysis/history.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <unordered_map>

#include "base/ascii.h"

namespace quorlen {

namespace {

constexpr std::string_view kNoRecord = "no record";
constexpr std::string_view kNotADate = "not a date: ";

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

int TwoDigits(std::string_view text, std::size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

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

LogMark LogMark::Of(std::string_view first_bytes) {
  const std::string_view marked = first_bytes.substr(0, kMarkedBytes);
  return {marked.size(), Fnv1a(marked)};
}

bool LogMark::Marks(std::string_view first_bytes) const {
  return bytes > 0 && first_bytes.size() >= bytes && Fnv1a(first_bytes.substr(0, bytes)) == hash;
}

std::string LogMark::Text() const { return std::to_string(bytes) + ":" + KeyText(hash); }

bool LogMark::Read(std::string_view text, LogMark& mark) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  std::size_t bytes = 0;
  for (const char c : text.substr(0, colon)) {
    if (!IsDigit(c) || bytes > kMarkedBytes) return false;
    bytes = bytes * 10 + static_cast<std::size_t>(c - '0');
  }
  std::uint64_t hash = 0;
  if (bytes > kMarkedBytes || !ReadKey(text.substr(colon + 1), hash)) return false;
  mark = {bytes, hash};
  return true;
}

std::string KeyText(RecordKey key) {
  std::string text(16, '0');
  for (std::size_t digit = 0; digit < 16; ++digit) {
    text[15 - digit] = "0123456789abcdef"[key >> (4 * digit) & 0xF];
  }
  return text;
}

bool ReadKey(std::string_view text, RecordKey& key) {
  if (text.size() != 16) return false;
  RecordKey read = 0;
  for (const char c : text) {
    const int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    read = read << 4 | static_cast<RecordKey>(digit);
  }
  key = read;
  return true;
}

std::string RowSource::Text() const { return marked ? mark.Text() : KeyText(log); }

bool RowSource::Read(std::string_view text, RowSource& source) {
  RowSource read;
  read.marked = text.find(':') != std::string_view::npos;
  if (read.marked ? !LogMark::Read(text, read.mark) : !ReadKey(text, read.log)) return false;
  source = read;
  return true;
}

std::string IsoDate(std::string_view shown) {
  if (shown.size() != 8 || shown[2] != '-' || shown[5] != '-') return {};
  const int month = TwoDigits(shown, 0), day = TwoDigits(shown, 3), yy = TwoDigits(shown, 6);
  if (month < 1 || month > 12 || yy < 0) return {};
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  if (day < 1 || day > DaysInMonth(year, month)) return {};
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return iso;
}

// The civil calendar's days counted from 1970-01-01, as in Howard Hinnant's days_from_civil.
int DayNumber(std::string_view iso) {
  int year = std::stoi(std::string(iso.substr(0, 4)));
  const int month = std::stoi(std::string(iso.substr(5, 2)));
  const int day = std::stoi(std::string(iso.substr(8, 2)));
  year -= month <= 2 ? 1 : 0;
  const int era = year / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::string DateOfDayNumber(int number) {
  number += 719468;
  const int era = number / 146097;
  const int day_of_era = number - era * 146097;
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int shifted_month = (5 * day_of_year + 2) / 153;
  const int day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int month = shifted_month + (shifted_month < 10 ? 3 : -9);
  const int year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return iso;
}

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
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  const int century = TwoDigits(date, 0), yy = TwoDigits(date, 2);
  const int month = TwoDigits(date, 5), day = TwoDigits(date, 8);
  if (yy < 0 || century != (yy >= 80 ? 19 : 20) || month < 1 || month > 12 || day < 1) return false;
  return day <= DaysInMonth(century * 100 + yy, month);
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
struct KeyPlaces {
  std::unordered_map<RecordKey, std::uint64_t> first;
  std::unordered_map<RecordKey, std::uint64_t> last;

  explicit KeyPlaces(const LogDays& log) {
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

}  // namespace

History History::FromRows(std::vector<HistoryRow> rows, std::optional<std::size_t>& duplicate) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Before(rows[a], rows[b]); });
  duplicate.reset();
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (Identity(rows[order[k - 1]]) != Identity(rows[order[k]])) continue;
    const std::size_t later = std::max(order[k - 1], order[k]);
    duplicate = duplicate ? std::min(*duplicate, later) : later;
  }
  History history;
  if (duplicate) return history;
  history.rows_.reserve(rows.size() + 366);
  for (const std::size_t k : order) history.rows_.push_back(std::move(rows[k]));
  return history;
}

RecordCuts History::Cuts() const {
  RecordCuts cuts;
  for (const HistoryRow& row : rows_) {
    if (row.first) cuts.before.Insert(*row.first);
    if (row.last) cuts.after.Insert(*row.last);
  }
  return cuts;
}

// Each row of the history is held by the log whole (it goes: the log's own rows count its calls),
// in part (it stays, and the log's calls it holds do not count again), or not at all (it stays).
// The log is a stretch of the board's calls, as every log is: a row holds the log's beginning
// where the log holds the row's last call but not its first, and the log's end where the log holds
// its first call but not its last.
void History::Merge(const LogDays& log, std::string_view first_bytes) {
  const KeyPlaces places(log);
  const std::uint64_t calls = log.calls();
  std::uint64_t held_before = 0;    // the log's calls before this are a row's already
  std::uint64_t held_from = calls;  // and so are those from this on, and the log's tail
  bool tail_held = false;
  RowSource source;
  if (log.recorded()) {
    source.log = log.days().front().first_key;
  } else {
    source = {true, LogMark::Of(first_bytes), 0};
  }
  // Where the history's logs end: a log's tail row follows its last record, even where no line
  // came after it, so that a row's last record without one is a record its log goes on from.
  std::unordered_map<RecordKey, bool> ends;  // by record: whether a log ends there
  for (const HistoryRow& row : rows_) {
    if (row.IsCalls()) ends.try_emplace(*row.last, false);
    if (row.IsTail()) ends[*row.last] = true;
  }
  std::vector<HistoryRow> rows;
  rows.reserve(rows_.size() + log.days().size() + 2);
  std::vector<HistoryRow*> heads, tails;
  for (HistoryRow& row : rows_) {
    if (row.IsHead() || row.IsTail()) {
      (row.IsHead() ? heads : tails).push_back(&row);
      continue;
    }
    if (row.IsMarked()) {
      if (!row.source.mark.Marks(first_bytes)) rows.push_back(std::move(row));
      continue;
    }
    const auto first = KeyPlaces::Find(places.first, *row.first);
    const auto last = KeyPlaces::Find(places.last, *row.last);
    // The log holds the row whole, and counts it itself; but where the log begins with the row's
    // first call, that call may be cut in the log, and whole in the row, unless the row begins its
    // own log there: the row is kept, and holds the log's calls to its last.
    const bool begins_its_log = !row.source.marked && row.source.log == *row.first;
    if (first && last && (*first > 0 || begins_its_log)) continue;
    if (first && last) {
      held_before = std::max(held_before, *last + 1);
    } else if (last && *last < row.tally.calls) {
      held_before = std::max(held_before, *last + 1);
    } else if (first && calls - *first <= row.tally.calls) {
      held_from = std::min(held_from, *first);
      tail_held = true;
    } else if (first || last) {
      // The log holds more of the calls around the row than the row does: its middle was changed
      // since the row was read, and the log as it stands now is what counts.
      continue;
    }
    rows.push_back(std::move(row));
  }
  const auto counted = [&](std::uint64_t call) { return call >= held_before && call < held_from; };
  // The rows kept that begin their logs, by their first records: their first calls' lines before
  // the record are their logs' heads, not theirs.
  std::unordered_map<RecordKey, std::size_t> beginning_logs;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const HistoryRow& row = rows[k];
    if (row.IsCalls() && !row.source.marked && row.source.log == *row.first) {
      beginning_logs.emplace(*row.first, k);
    }
  }
  std::unordered_map<RecordKey, std::size_t> heads_kept;
  // A log's first call that a row holds holds its head too, but for a row that begins its own log
  // there, whose log's head (stored, or none) is what to weigh it against.
  bool head_held = !counted(0);
  RowSource head_source = source;
  if (head_held && log.recorded() && beginning_logs.count(log.days().front().first_key) != 0) {
    head_held = false;
    head_source = rows[beginning_logs[log.days().front().first_key]].source;
  }
  // Lines before a record, or after one, that the history holds: where the log holds that record
  // with the call beside it, its own figures count them; where it holds the record alone, at its
  // end, the longer of the two beginnings of the same lines stays.
  for (HistoryRow* head : heads) {
    const auto at = KeyPlaces::Find(places.first, *head->first);
    if (at && *at > 0 && counted(*at)) continue;
    if (at && *at == 0) {
      if (log.head().Covers(head->tally)) {
        head_held = false;
        continue;
      }
      if (counted(0)) head->source = source;
      head_held = true;
    }
    if (at && *at > 0) heads_kept.emplace(*head->first, rows.size());
    rows.push_back(std::move(*head));
  }
  // The log ends with a record that a log of the history goes on from: the call after it is that
  // log's, and the log's lines after that record are part of it.
  if (log.recorded()) {
    const auto end = ends.find(log.last_key());
    tail_held |= end != ends.end() && !end->second;
  }
  for (HistoryRow* tail : tails) {
    const auto after = KeyPlaces::Find(places.last, *tail->last);
    if (after && *after + 1 < calls && counted(*after + 1)) continue;
    if (after && *after + 1 == calls) {
      if (!tail_held && log.tail().Covers(tail->tally)) continue;
      if (counted(*after)) tail->source = source;
      tail_held = true;
    }
    rows.push_back(std::move(*tail));
  }
  // The log's own rows, but those the history holds; rows of one date that follow one another join
  // again where a cut parted them for rows that are gone now.
  std::optional<std::uint64_t> last_joined;
  for (const LogDay& day : log.days()) {
    // A call a cut parted: its lines before its record are the row's, or, where a row the history
    // holds has the call, the head of that row's log, as far as either holds them.
    DayTally tally = day.tally;
    if (day.first_call > 0 && !day.before.Empty()) {
      if (counted(day.first_call)) {
        tally.Add(day.before);
      } else if (const auto kept = heads_kept.find(day.first_key); kept != heads_kept.end()) {
        HistoryRow& head = rows[kept->second];
        if (day.before.Covers(head.tally)) head.tally = day.before;
      } else if (const auto call = beginning_logs.find(day.first_key);
                 call != beginning_logs.end()) {
        const HistoryRow& holder = rows[call->second];
        rows.push_back(
            {holder.date, holder.source, day.first_key, std::nullopt, day.before, {}, {}});
      }
    }
    if (day.last_call < held_before || day.first_call >= held_from) continue;
    std::string date = HistoryDate(day.date);
    if (last_joined && *last_joined + 1 == day.first_call && rows.back().IsCalls() &&
        rows.back().date == date) {
      rows.back().last = day.last_key;
      rows.back().last_time = day.last_time;
      rows.back().tally.Add(tally);
    } else {
      rows.push_back({std::move(date), source, day.first_key, day.last_key, tally, day.first_time,
                      day.last_time});
    }
    last_joined = day.last_call;
  }
  if (log.recorded()) {
    // Of the days of their records, until PlaceWaitingLines finds where the board went on.
    const LogDay& first = log.days().front();
    if (!head_held && !log.head().Empty()) {
      rows.push_back({HistoryDate(first.date),
                      head_source,
                      first.first_key,
                      std::nullopt,
                      log.head(),
                      {},
                      {}});
    }
    if (!tail_held) {
      std::string date;
      for (const LogDay& day : log.days()) {
        if (day.last_call + 1 == calls) date = HistoryDate(day.date);
      }
      rows.push_back({date, source, std::nullopt, log.last_key(), log.tail(), {}, {}});
    }
  } else if (!log.tail().Empty() && source.mark.bytes > 0) {
    rows.push_back(
        {std::string(kNoRecord), source, std::nullopt, std::nullopt, log.tail(), {}, {}});
  }
  rows_ = std::move(rows);
  PlaceWaitingLines();
  Order();
}

// The lines before a log's first record belong to that record's day. The lines after a log's
// last belong to the day of the next record the board logged: the first record, from that one's
// day and time on, of a row of calls of another log; that record's own day where no other log goes
// on from there.
void History::PlaceWaitingLines() {
  std::unordered_map<RecordKey, const HistoryRow*> beginning, ending;
  std::vector<const HistoryRow*> starts;
  bool any_waiting = false;
  for (const HistoryRow& row : rows_) {
    any_waiting |= row.IsHead() || row.IsTail();
    if (!row.IsCalls()) continue;
    beginning.emplace(*row.first, &row);
    ending.emplace(*row.last, &row);
    if (IsCalendarDate(row.date)) starts.push_back(&row);
  }
  if (!any_waiting) return;
  const auto start = [](const HistoryRow* row) { return std::tie(row->date, row->first_time); };
  std::sort(starts.begin(), starts.end(),
            [&](const HistoryRow* a, const HistoryRow* b) { return start(a) < start(b); });
  for (HistoryRow& row : rows_) {
    if (row.IsHead()) {
      if (const auto call = beginning.find(*row.first); call != beginning.end()) {
        row.date = call->second->date;
      }
      continue;
    }
    if (!row.IsTail()) continue;
    const auto anchor = ending.find(*row.last);
    if (anchor == ending.end()) continue;
    const HistoryRow& followed = *anchor->second;
    row.date = followed.date;
    if (!IsCalendarDate(followed.date)) continue;
    const auto after = std::tie(followed.date, followed.last_time);
    auto next =
        std::lower_bound(starts.begin(), starts.end(), after,
                         [&](const HistoryRow* day, const auto& at) { return start(day) < at; });
    while (next != starts.end() && (*next)->source == followed.source) ++next;
    if (next != starts.end()) row.date = (*next)->date;
  }
}

// In order, and each row once: two that came to stand for one date, log and first record (calls
// whose records read alike, say) are one.
void History::Order() {
  std::sort(rows_.begin(), rows_.end(), Before);
  std::size_t kept = 0;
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
