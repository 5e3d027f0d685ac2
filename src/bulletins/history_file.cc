#include "bulletins/history_file.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <optional>
#include <utility>

#include "base/run_error.h"
#include "host/large_blocks.h"
#include "host/made_aside.h"

namespace quorlen {

namespace {

constexpr std::size_t kCounterColumn = 3;  // after date, source and calls
constexpr std::size_t kHourColumn = kCounterColumn + kCounterCount;
// Version 2.1's file ends with the hours; since, the keys of a row's first and last records follow,
// and their times.
constexpr std::size_t kKeyColumn = kHourColumn + 24;
constexpr std::size_t kTimeColumn = kKeyColumn + 2;
constexpr std::size_t kColumns = kTimeColumn + 2;
// No row is shorter than its commas and its line end.
constexpr std::size_t kLeastRowBytes = kKeyColumn;
// The least a part of a long history read on a thread of its own holds; a history shorter than
// two parts is read in one.
constexpr std::size_t kLeastPartBytes = 256 * 1024;
// How much of a field a refusal quotes: enough to find it, never a flood.
constexpr std::size_t kMostQuoted = 40;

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

// A field as a refusal quotes it: its first bytes at most.
std::string Quoted(std::string_view field) {
  if (field.size() <= kMostQuoted) return "\"" + std::string(field) + "\"";
  return "\"" + std::string(field.substr(0, kMostQuoted)) + "\"... (" +
         std::to_string(field.size()) + " bytes)";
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
  const bool whole = !field.empty() && end == field.data() + field.size();
  if (whole && (error == std::errc::result_out_of_range || count > kMostCount)) {
    Refuse(row, "its " + std::string(column) + " is larger than a count may be (" +
                    std::to_string(kMostCount) + "): " + Quoted(field));
  }
  if (!whole || error != std::errc()) {
    Refuse(row, "its " + std::string(column) + " is no whole number: " + Quoted(field));
  }
  return count;
}

// A record's time, or none.
std::string Time(std::string_view field, std::size_t row, std::string_view column) {
  if (ClockTime(field) != field) {
    Refuse(row, "its " + std::string(column) + " is no time of day: " + Quoted(field));
  }
  return std::string(field);
}

// A record's key, or none where the field is empty.
std::optional<RecordKey> Key(std::string_view field, std::size_t row, std::string_view column) {
  if (field.empty()) return std::nullopt;
  RecordKey key = 0;
  if (!ReadKey(field, key)) {
    Refuse(row, "its " + std::string(column) + " is no record's key: " + Quoted(field));
  }
  return key;
}

const std::vector<std::string>& Columns() {
  static const std::vector<std::string> columns = HistoryColumns();
  return columns;
}

// The columns the header names: this version's, or version 2.1's, without the keys.
std::size_t ReadHeader(const std::vector<std::string_view>& header) {
  const std::vector<std::string>& columns = Columns();
  const std::size_t named = std::min(header.size(), columns.size());
  const bool ours = (named == kColumns || named == kKeyColumn) &&
                    std::equal(columns.begin(), columns.begin() + named, header.begin());
  if (!ours) Refuse(1, "it is not a history of quorlen: its header names other columns");
  if (header.size() > columns.size()) {
    Refuse(1, "it was written by a later version of quorlen: its header names " +
                  std::to_string(header.size() - columns.size()) + " columns more");
  }
  return named;
}

// The kinds of row there are (HistoryRow): the rows of version 2.1 are all of logs known by their
// first bytes, and a tail counts no call.
void CheckKind(const HistoryRow& read, std::size_t row, bool keyed) {
  if (!keyed && !read.source.marked) {
    Refuse(row, "its source is no log's mark: " + Quoted(read.source.Text()));
  }
  if (read.source.marked && !read.IsMarked()) {
    Refuse(row, "it names records, where its source is a log without any");
  }
  if (!read.source.marked && read.IsMarked()) {
    Refuse(row, "it names no record, where its source is a log's first record");
  }
  if (read.IsTail() && read.tally.calls != 0) {
    Refuse(row, "it counts calls, where it names no first_record");
  }
  if (read.IsHead() && read.tally.calls != 0) {
    Refuse(row, "it counts calls, where it names no last_record");
  }
  if (!read.IsCalls() && !(read.first_time.empty() && read.last_time.empty())) {
    Refuse(row, "it names times of records, where it names no first_record");
  }
}

HistoryRow ReadHistoryRow(const std::vector<std::string_view>& fields, std::size_t row,
                          std::size_t columns_named) {
  if (fields.size() != columns_named) {
    Refuse(row, "it holds " + std::to_string(fields.size()) + " fields where the header names " +
                    std::to_string(columns_named));
  }
  HistoryRow read;
  read.date = fields[0];
  if (!IsHistoryDate(read.date)) Refuse(row, "its date is none: " + Quoted(read.date));
  if (!RowSource::Read(fields[1], read.source)) {
    Refuse(row, "its source is no log's mark: " + Quoted(fields[1]));
  }
  const std::vector<std::string>& columns = Columns();
  read.tally.calls = Count(fields[2], row, columns[2]);
  for (std::size_t c = 0; c < kCounterCount; ++c) {
    read.tally.counters[c] = Count(fields[kCounterColumn + c], row, columns[kCounterColumn + c]);
  }
  for (std::size_t h = 0; h < 24; ++h) {
    read.tally.hours[h] = Count(fields[kHourColumn + h], row, columns[kHourColumn + h]);
  }
  const bool keyed = columns_named == kColumns;
  if (keyed) {
    read.first = Key(fields[kKeyColumn], row, columns[kKeyColumn]);
    read.last = Key(fields[kKeyColumn + 1], row, columns[kKeyColumn + 1]);
    read.first_time = Time(fields[kTimeColumn], row, columns[kTimeColumn]);
    read.last_time = Time(fields[kTimeColumn + 1], row, columns[kTimeColumn + 1]);
  }
  CheckKind(read, row, keyed);
  return read;
}

// A row as this program writes it, read straight into its figures: no field quoted, every count
// a whole number within bounds, the row ending where the line does. False, with nothing read, for
// any other row, which the reading of fields takes in, or refuses with its fault.
bool ReadPlainRow(std::string_view bytes, std::size_t& at, bool keyed, HistoryRow& read) {
  const char* next = bytes.data() + at;
  const char* const end = bytes.data() + bytes.size();
  // A field that ends with `after`: a comma, or the row's line end.
  const auto field = [&](std::string_view& text, char after = ',') {
    const char* const from = next;
    while (next < end && *next != ',' && *next != '"' && *next != '\n') ++next;
    text = {from, static_cast<std::size_t>(next - from)};
    return next < end && *next++ == after;
  };
  // Up to 15 digits, which no count overflows and every count within bounds fits; a longer one
  // is read with its range checked.
  const auto count = [&](std::uint64_t& value, char after) {
    const char* const from = next;
    value = 0;
    while (next < end && next - from < 15 && static_cast<unsigned char>(*next - '0') < 10) {
      value = value * 10 + static_cast<std::uint64_t>(*next++ - '0');
    }
    return next != from && next < end && *next++ == after;
  };
  const auto key = [&](std::optional<RecordKey>& value) {
    std::string_view text;
    if (!field(text)) return false;
    RecordKey read_key = 0;
    if (text.empty()) {
      value.reset();
    } else if (ReadKey(text, read_key)) {
      value = read_key;
    } else {
      return false;
    }
    return true;
  };
  const auto time = [&](std::string& value, char after) {
    std::string_view text;
    if (!field(text, after) || ClockTime(text) != text) return false;
    value = text;
    return true;
  };
  std::string_view date, source;
  if (!field(date) || !field(source) || !IsHistoryDate(date) ||
      !RowSource::Read(source, read.source)) {
    return false;
  }
  bool whole = count(read.tally.calls, ',');
  for (std::size_t c = 0; whole && c < kCounterCount; ++c)
    whole = count(read.tally.counters[c], ',');
  for (std::size_t h = 0; whole && h < 23; ++h) whole = count(read.tally.hours[h], ',');
  if (!whole) return false;
  if (keyed) {
    if (!count(read.tally.hours[23], ',') || !key(read.first) || !key(read.last) ||
        !time(read.first_time, ',') || !time(read.last_time, '\n')) {
      return false;
    }
  } else {
    read.first.reset();
    read.last.reset();
    read.first_time.clear();
    read.last_time.clear();
    if (!count(read.tally.hours[23], '\n')) return false;
  }
  read.date = date;
  at = static_cast<std::size_t>(next - bytes.data());
  return true;
}

// Reads the rows of `bytes`, the first of them numbered `row`, each into the row `slot` gives.
template <typename Slot>
void ReadRows(std::string_view bytes, std::size_t row, std::size_t columns_named, Slot slot) {
  const bool keyed = columns_named == kColumns;
  std::vector<std::string_view> fields;
  std::deque<std::string> unquoted;
  for (std::size_t at = 0; at < bytes.size(); ++row) {
    HistoryRow& read = slot();
    if (ReadPlainRow(bytes, at, keyed, read)) {
      CheckKind(read, row, keyed);
    } else {
      ReadRow(bytes, at, row, fields, unquoted);
      read = ReadHistoryRow(fields, row, columns_named);
    }
  }
}

// The rows of lines: their line ends, and a last line without one. Found with the C library's
// search, which a row's length of line is long enough for.
std::size_t RowsIn(std::string_view lines) {
  std::size_t rows = 0;
  for (std::size_t at = 0; at < lines.size(); ++rows) {
    at = std::min(lines.find('\n', at), lines.size()) + 1;
  }
  return rows;
}

// A stretch of whole lines of a history's body, and where its rows stand among the body's.
struct Part {
  std::string_view lines;
  std::size_t first = 0;  // the rows before it
  std::size_t rows = 0;
};

// The body cut into as many parts as threads, each of kLeastPartBytes at least, just after a line
// end; a short body is one part. Each line is counted once, here.
std::vector<Part> PartsOf(std::string_view body, int threads) {
  const std::size_t parts = std::clamp<std::size_t>(body.size() / kLeastPartBytes, 1,
                                                    static_cast<std::size_t>(std::max(threads, 1)));
  std::vector<Part> cut;
  for (std::size_t part = 0, from = 0, first = 0; part < parts && from < body.size(); ++part) {
    std::size_t to = body.size();
    if (part + 1 < parts) {
      const std::size_t end = body.find('\n', std::max(from, body.size() * (part + 1) / parts));
      to = end == std::string_view::npos ? body.size() : end + 1;
    }
    const std::string_view lines = body.substr(from, to - from);
    cut.push_back({lines, first, RowsIn(lines)});
    from = to;
    first += cut.back().rows;
  }
  return cut;
}

// A long history read in its parts, on threads of their own, each part's rows into their own
// places: where no field is quoted and no line ends with CR, each line is a row. False, with
// nothing read, where the file is not of that kind or was too short to be parted. The parts are
// taken in turn, so a refused row is the first that a reading in turn would refuse.
bool ReadInParts(std::string_view body, const std::vector<Part>& parts, std::size_t body_rows,
                 std::size_t columns_named, std::vector<HistoryRow>& rows) {
  // Each a search of its own: find_first_of would look for both at every byte.
  if (parts.size() < 2 || body.find('"') != std::string_view::npos ||
      body.find('\r') != std::string_view::npos) {
    return false;
  }
  rows.resize(body_rows);
  std::deque<MadeAside<bool>> read;
  for (const Part& part : parts) {
    // The first part is read here, the others beside it.
    read.emplace_back(&part != &parts.front(), [&rows, part, columns_named] {
      std::size_t next = part.first;
      const std::size_t last = part.first + part.rows - 1;
      ReadRows(part.lines, part.first + 2, columns_named,
               [&]() -> HistoryRow& { return rows[std::min(next++, last)]; });
      return next == part.first + part.rows;
    });
  }
  for (MadeAside<bool>& part : read) {
    if (!part.Take()) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> HistoryColumns() {
  std::vector<std::string> columns = {"date", "source"};
  for (std::string& name : TallyColumns()) columns.push_back(std::move(name));
  for (const char* name : {"first_record", "last_record", "first_time", "last_time"}) {
    columns.emplace_back(name);
  }
  return columns;
}

std::string HistoryFileBytes(const History& history) {
  std::string bytes;
  for (const std::string& column : Columns()) (bytes += bytes.empty() ? "" : ",") += column;
  // A row is rarely longer than this; the text grows where one is.
  bytes.reserve(bytes.size() + 1 + history.rows().size() * 224);
  FillingLargeBlock(bytes.data(), bytes.capacity());
  bytes += '\n';
  for (const HistoryRow& row : history.rows()) {
    ((bytes += CsvField(row.date)) += ',') += row.source.Text();
    AppendTallyCounts(bytes, row.tally);
    bytes += ',';
    if (row.first) bytes += KeyText(*row.first);
    bytes += ',';
    if (row.last) bytes += KeyText(*row.last);
    (((bytes += ',') += row.first_time) += ',') += row.last_time;
    bytes += '\n';
  }
  return bytes;
}

History ReadHistoryFile(std::string_view bytes, int threads) {
  // A spreadsheet that saves a CSV as UTF-8 begins it with a byte-order mark.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.empty()) {
    RaiseError(kBadFileMode, {}, "it is empty, where a history holds at least its header",
               "remove it to begin a new history, or name another");
  }
  std::size_t at = 0;
  std::vector<std::string_view> fields;
  std::deque<std::string> unquoted;
  ReadRow(bytes, at, 1, fields, unquoted);
  const std::size_t columns_named = ReadHeader(fields);
  const std::string_view body = bytes.substr(at);
  std::vector<HistoryRow> rows;
  // Room for the rows, as many as the bytes can hold, and for a year of the days a night's log may
  // add: room that is never written takes no memory, and the rows need not move for them.
  const std::vector<Part> parts = PartsOf(body, threads);
  const std::size_t body_rows = parts.empty() ? 0 : parts.back().first + parts.back().rows;
  rows.reserve(std::min(body_rows, bytes.size() / kLeastRowBytes + 1) + 366);
  FillingLargeBlock(rows.data(), rows.capacity() * sizeof(HistoryRow));
  if (!ReadInParts(body, parts, body_rows, columns_named, rows)) {
    rows.clear();
    ReadRows(body, 2, columns_named, [&]() -> HistoryRow& { return rows.emplace_back(); });
  }
  std::optional<std::size_t> duplicate;
  History history = History::FromRows(std::move(rows), duplicate);
  if (duplicate)
    Refuse(*duplicate + 2, "its date, source, first record and kind stand in a row before");
  return history;
}

}  // namespace quorlen
