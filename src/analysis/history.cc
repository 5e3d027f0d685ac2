/*
 * Keeps a history of daily tallies, each row known by its date and by the mark of the log it came
 * from. A mark is the length and hash of a log's first bytes, so a log that has grown since still
 * matches its old mark. Replace drops the rows of a log's earlier readings and merges in its new
 * days; Add takes single rows. Both keep rows_ sorted by Before, and Days relies on that order.
 */
#include "analysis/history.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/ascii.h"

namespace quorlen {

namespace {

constexpr std::string_view kNoRecord = "no record";
constexpr std::string_view kNotADate = "not a date: ";

std::uint64_t Fnv1aStep(std::uint64_t hash, char c) {
  // Through unsigned char, since a negative char would sign-extend and flip the upper bits of the
  // hash.
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
}

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) hash = Fnv1aStep(hash, c);
  return hash;
}

int TwoDigits(std::string_view text, std::size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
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
  // The length is tested first, since substr would quietly hash fewer bytes of a log shorter than
  // the mark.
  return first_bytes.size() >= bytes && Fnv1a(first_bytes.substr(0, bytes)) == hash;
}

std::string LogMark::Text() const {
  std::string text = std::to_string(bytes) + ":0123456789abcdef";
  for (std::size_t digit = 0; digit < 16; ++digit) {
    text[text.size() - 1 - digit] = "0123456789abcdef"[hash >> (4 * digit) & 0xF];
  }
  return text;
}

bool LogMark::Read(std::string_view text, LogMark& mark) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || text.size() - colon - 1 != 16) return false;
  std::size_t bytes = 0;
  for (const char c : text.substr(0, colon)) {
    // Stopping once the number passes kMarkedBytes keeps a long run of digits from overflowing;
    // what the last digit adds is checked after the loop.
    if (!IsDigit(c) || bytes > kMarkedBytes) return false;
    bytes = bytes * 10 + static_cast<std::size_t>(c - '0');
  }
  std::uint64_t hash = 0;
  for (const char c : text.substr(colon + 1)) {
    const int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    hash = hash << 4 | static_cast<std::uint64_t>(digit);
  }
  if (bytes > kMarkedBytes) return false;
  mark = {bytes, hash};
  return true;
}

std::string IsoDate(std::string_view shown) {
  if (shown.size() != 8 || shown[2] != '-' || shown[5] != '-') return {};
  const int month = TwoDigits(shown, 0), day = TwoDigits(shown, 3), yy = TwoDigits(shown, 6);
  if (month < 1 || month > 12 || yy < 0) return {};
  // Years 80 to 99 fall in the 1900s and 00 to 79 in the 2000s: 08-26-94 gives 1994-08-26.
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
  // Years run from March, so that the leap day comes last. 1970-01-01 is thus day 306 of 1969 and
  // day 135080 of era 4, and 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const int era = year / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::string DateOfDayNumber(int number) {
  // Undoes DayNumber for numbers from -719468 up; below that the sum is negative and the division,
  // which rounds toward zero, no longer finds the era.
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
  // 79 stands for 2079, so 1979-01-01 is refused: IsoDate never writes it.
  if (yy < 0 || century != (yy >= 80 ? 19 : 20) || month < 1 || month > 12 || day < 1) return false;
  return day <= DaysInMonth(century * 100 + yy, month);
}

namespace {

// ISO dates sort as text in calendar order, and "no record" and the texts that are no date come
// after them, as letters follow digits.
bool Before(const HistoryRow& a, const HistoryRow& b) {
  if (a.date != b.date) return a.date < b.date;
  if (a.source.bytes != b.source.bytes) return a.source.bytes < b.source.bytes;
  return a.source.hash < b.source.hash;
}

}  // namespace

bool History::Add(HistoryRow row) {
  // A file's rows come in order.
  if (rows_.empty() || Before(rows_.back(), row)) {
    rows_.push_back(std::move(row));
    return true;
  }
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), row, Before);
  // The same date from the same log is a duplicate: the row already there stays and the new tally
  // is dropped.
  if (at != rows_.end() && at->date == row.date && at->source == row.source) return false;
  rows_.insert(at, std::move(row));
  return true;
}

void History::Replace(const LogMark& source, std::string_view first_bytes, const LogDays& days) {
  // The hash of every beginning of the log, so that each row's mark is looked up, not hashed anew.
  const std::string_view marked = first_bytes.substr(0, LogMark::kMarkedBytes);
  std::vector<std::uint64_t> hashes(marked.size() + 1, Fnv1a({}));
  for (std::size_t n = 0; n < marked.size(); ++n) {
    hashes[n + 1] = Fnv1aStep(hashes[n], marked[n]);
  }
  std::erase_if(rows_, [&](const HistoryRow& row) {
    // Rows read when the log was shorter match too. The length is tested first, as it guards the
    // index.
    return row.source.bytes <= marked.size() && hashes[row.source.bytes] == row.source.hash;
  });
  std::vector<HistoryRow> added;
  for (const auto& [shown, tally] : days.days())
    added.push_back({HistoryDate(shown), source, tally});
  std::sort(added.begin(), added.end(), Before);
  // Two shown dates that make one name (texts that are no date, escaped alike) are one day.
  for (std::size_t k = 1; k < added.size(); ++k) {
    if (added[k].date == added[k - 1].date) {
      added[k].tally.Add(added[k - 1].tally);
      // The sum is carried forward, so of three equal dates the last holds all. An empty date can
      // mark the others for removal because HistoryDate never returns one.
      added[k - 1].date.clear();
    }
  }
  std::erase_if(added, [](const HistoryRow& row) { return row.date.empty(); });
  // A night's log mostly brings the newest days; the logs of the past, read in any order, older.
  if (rows_.empty() || added.empty() || Before(rows_.back(), added.front())) {
    rows_.insert(rows_.end(), added.begin(), added.end());
    return;
  }
  // Merged from the end, in the rows' own room.
  std::size_t kept = rows_.size();
  rows_.resize(kept + added.size());
  // The write position is always kept + from, so no unread row is overwritten. With rows 1 and 4
  // and 2 and 3 added, 4 moves to the end, 3 and 2 follow, and 1 is already in place when from
  // reaches 0.
  for (std::size_t to = rows_.size(), from = added.size(); from > 0;) {
    if (kept > 0 && Before(added[from - 1], rows_[kept - 1])) {
      rows_[--to] = std::move(rows_[--kept]);
    } else {
      rows_[--to] = std::move(added[--from]);
    }
  }
}

std::vector<HistoryRow> History::Days() const {
  std::vector<HistoryRow> days;
  days.reserve(rows_.size());
  for (const HistoryRow& row : rows_) {
    // Rows of one date from several logs stand side by side; the joined row keeps the first one's
    // source.
    if (!days.empty() && days.back().date == row.date) {
      days.back().tally.Add(row.tally);
    } else {
      days.push_back(row);
    }
  }
  return days;
}

}  // namespace quorlen
