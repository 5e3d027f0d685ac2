#include "bulletins/history_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <span>

#include "base/run_error.h"

namespace quorlen {

namespace {

constexpr std::size_t kCounterColumn = 3;  // after date, source and calls
constexpr std::size_t kHourColumn = kCounterColumn + kCounterCount;
constexpr std::size_t kColumns = kHourColumn + 24;

// A field as RFC 4180 writes it: quoted, its quotes doubled, where it holds a comma, a quote or a
// line end.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

[[noreturn]] void Refuse(std::size_t row, const std::string& why) {
  RaiseError(kBadFileMode, {}, "row " + std::to_string(row) + ": " + why,
             "correct the file or name another");
}

// The fields of one row, and where the next row begins; quoted fields may hold line ends. A field
// is a view of the bytes, or of its text unquoted, kept in `unquoted` until the next row.
void ReadRow(std::string_view bytes, std::size_t& at, std::size_t row,
             std::vector<std::string_view>& fields, std::deque<std::string>& unquoted) {
  fields.clear();
  unquoted.clear();
  for (bool more = true; more;) {
    std::string* text = nullptr;
    if (at < bytes.size() && bytes[at] == '"') {
      text = &unquoted.emplace_back();
      for (++at;; ++at) {
        if (at == bytes.size()) Refuse(row, "a quoted field is never closed");
        if (bytes[at] == '"' && (at + 1 == bytes.size() || bytes[at + 1] != '"')) break;
        if (bytes[at] == '"') ++at;
        *text += bytes[at];
      }
      ++at;
    }
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != ',' && bytes[end] != '\n') ++end;
    std::string_view rest = bytes.substr(at, end - at);
    more = end < bytes.size() && bytes[end] == ',';
    // A spreadsheet may save it with CR LF.
    if (end < bytes.size() && bytes[end] == '\n' && rest.ends_with('\r')) rest.remove_suffix(1);
    at = std::min(end + 1, bytes.size());
    // Bytes after a closing quote belong to its field, as they would to an unquoted one.
    if (text != nullptr) {
      *text += rest;
      fields.push_back(*text);
    } else {
      fields.push_back(rest);
    }
  }
}

std::uint64_t Count(std::string_view field, std::size_t row, std::string_view column) {
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
    Refuse(row,
           "its " + std::string(column) + " is no whole number: \"" + std::string(field) + "\"");
  }
  return count;
}

const std::vector<std::string>& Columns() {
  static const std::vector<std::string> columns = HistoryColumns();
  return columns;
}

void ReadHeader(const std::vector<std::string_view>& header) {
  const std::vector<std::string>& columns = Columns();
  const bool ours =
      header.size() >= columns.size() && std::equal(columns.begin(), columns.end(), header.begin());
  if (!ours) Refuse(1, "it is not a history of quorlen: its header names other columns");
  if (header.size() > columns.size()) {
    Refuse(1, "it was written by a later version of quorlen: its header names " +
                  std::to_string(header.size() - columns.size()) + " columns more");
  }
}

HistoryRow ReadHistoryRow(const std::vector<std::string_view>& fields, std::size_t row) {
  if (fields.size() != kColumns) {
    Refuse(row, "it holds " + std::to_string(fields.size()) + " fields where the header names " +
                    std::to_string(kColumns));
  }
  HistoryRow read;
  read.date = fields[0];
  if (!IsHistoryDate(read.date)) Refuse(row, "its date is none: \"" + read.date + "\"");
  if (!LogMark::Read(fields[1], read.source)) {
    Refuse(row, "its source is no log's mark: \"" + std::string(fields[1]) + "\"");
  }
  const std::vector<std::string>& columns = Columns();
  read.tally.calls = Count(fields[2], row, columns[2]);
  for (std::size_t c = 0; c < kCounterCount; ++c) {
    read.tally.counters[c] = Count(fields[kCounterColumn + c], row, columns[kCounterColumn + c]);
  }
  for (std::size_t h = 0; h < 24; ++h) {
    read.tally.hours[h] = Count(fields[kHourColumn + h], row, columns[kHourColumn + h]);
  }
  return read;
}

// A row as this program writes it, read straight into its figures: no field quoted, every count
// a whole number, the row ending where the line does. False, with nothing read, for any other
// row, which the reading of fields takes in, or refuses with its fault.
bool ReadPlainRow(std::string_view bytes, std::size_t& at, HistoryRow& read) {
  const char* next = bytes.data() + at;
  const char* const end = bytes.data() + bytes.size();
  const auto field = [&](std::string_view& text) {
    const char* const from = next;
    while (next < end && *next != ',' && *next != '"' && *next != '\n') ++next;
    text = {from, static_cast<std::size_t>(next - from)};
    return next < end && *next++ == ',';
  };
  // Up to 19 digits, which no count overflows; a longer one is read with its range checked.
  const auto count = [&](std::uint64_t& value, char after) {
    const char* const from = next;
    value = 0;
    while (next < end && next - from < 19 && static_cast<unsigned char>(*next - '0') < 10) {
      value = value * 10 + static_cast<std::uint64_t>(*next++ - '0');
    }
    return next != from && next < end && *next++ == after;
  };
  std::string_view date, source;
  if (!field(date) || !field(source) || !IsHistoryDate(date) ||
      !LogMark::Read(source, read.source)) {
    return false;
  }
  bool whole = count(read.tally.calls, ',');
  for (std::size_t c = 0; whole && c < kCounterCount; ++c)
    whole = count(read.tally.counters[c], ',');
  for (std::size_t h = 0; whole && h < 23; ++h) whole = count(read.tally.hours[h], ',');
  if (!whole || !count(read.tally.hours[23], '\n')) return false;
  read.date = date;
  at = static_cast<std::size_t>(next - bytes.data());
  return true;
}

// The counts of a row after its date and source, each after its comma, as one line's end.
std::string_view CountsText(const DayTally& tally, std::span<char, 64 * 24> text) {
  char* next = text.data();
  const auto append = [&](std::uint64_t count) {
    *next++ = ',';
    next = std::to_chars(next, text.data() + text.size(), count).ptr;
  };
  append(tally.calls);
  for (const std::uint64_t count : tally.counters) append(count);
  for (const std::uint64_t count : tally.hours) append(count);
  return {text.data(), static_cast<std::size_t>(next - text.data())};
}

}  // namespace

std::vector<std::string> HistoryColumns() {
  std::vector<std::string> columns = {"date", "source", "calls"};
  for (const CounterRow& row : kCounters) columns.emplace_back(row.name);
  for (int hour = 0; hour < 24; ++hour) {
    char name[16];
    std::snprintf(name, sizeof name, "hour_%02d", hour);
    columns.emplace_back(name);
  }
  return columns;
}

std::string HistoryFileBytes(const History& history) {
  std::string bytes;
  for (const std::string& column : Columns()) (bytes += bytes.empty() ? "" : ",") += column;
  // A row is rarely longer than this; the text grows where one is.
  bytes.reserve(bytes.size() + 1 + history.rows().size() * 224);
  bytes += '\n';
  std::array<char, 64 * 24> counts;
  for (const HistoryRow& row : history.rows()) {
    ((bytes += CsvField(row.date)) += ',') += row.source.Text();
    (bytes += CountsText(row.tally, counts)) += '\n';
  }
  return bytes;
}

History ReadHistoryFile(std::string_view bytes) {
  History history;
  if (bytes.empty()) return history;
  std::size_t at = 0;
  std::vector<std::string_view> fields;
  std::deque<std::string> unquoted;
  ReadRow(bytes, at, 1, fields, unquoted);
  ReadHeader(fields);
  // Room for the rows, and for a year of the days a night's log may add: room that is never
  // written takes no memory, and the rows need not move when the log's days join them.
  history.Reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 366);
  HistoryRow read;
  for (std::size_t row = 2; at < bytes.size(); ++row) {
    if (!ReadPlainRow(bytes, at, read)) {
      ReadRow(bytes, at, row, fields, unquoted);
      read = ReadHistoryRow(fields, row);
    }
    if (!history.Add(read)) {
      Refuse(row, "its date and source stand in a row before");
    }
  }
  return history;
}

}  // namespace quorlen
