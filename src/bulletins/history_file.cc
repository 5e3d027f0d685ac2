#include "bulletins/history_file.h"

#include <charconv>
#include <cstdio>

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

// The fields of one row, and where the next row begins; quoted fields may hold line ends.
std::vector<std::string> ReadRow(std::string_view bytes, std::size_t& at, std::size_t row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  while (at < bytes.size()) {
    const char c = bytes[at++];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (at < bytes.size() && bytes[at] == '"') {
        fields.back() += '"';
        ++at;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      break;
    } else if (c == '\r' && at < bytes.size() && bytes[at] == '\n') {
      // A spreadsheet may save it with CR LF.
    } else {
      fields.back() += c;
    }
  }
  if (quoted) Refuse(row, "a quoted field is never closed");
  return fields;
}

std::uint64_t Count(const std::string& field, std::size_t row, std::string_view column) {
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
    Refuse(row, "its " + std::string(column) + " is no whole number: \"" + field + "\"");
  }
  return count;
}

void ReadHeader(const std::vector<std::string>& header) {
  static const std::vector<std::string> columns = HistoryColumns();
  const bool ours =
      header.size() >= columns.size() && std::equal(columns.begin(), columns.end(), header.begin());
  if (!ours) Refuse(1, "it is not a history of quorlen: its header names other columns");
  if (header.size() > columns.size()) {
    Refuse(1, "it was written by a later version of quorlen: its header names " +
                  std::to_string(header.size() - columns.size()) + " columns more");
  }
}

HistoryRow ReadHistoryRow(const std::vector<std::string>& fields, std::size_t row) {
  if (fields.size() != kColumns) {
    Refuse(row, "it holds " + std::to_string(fields.size()) + " fields where the header names " +
                    std::to_string(kColumns));
  }
  HistoryRow read;
  read.date = fields[0];
  if (!IsHistoryDate(read.date)) Refuse(row, "its date is none: \"" + read.date + "\"");
  if (!LogMark::Read(fields[1], read.source)) {
    Refuse(row, "its source is no log's mark: \"" + fields[1] + "\"");
  }
  static const std::vector<std::string> columns = HistoryColumns();
  read.tally.calls = Count(fields[2], row, columns[2]);
  for (std::size_t c = 0; c < kCounterCount; ++c) {
    read.tally.counters[c] = Count(fields[kCounterColumn + c], row, columns[kCounterColumn + c]);
  }
  for (std::size_t h = 0; h < 24; ++h) {
    read.tally.hours[h] = Count(fields[kHourColumn + h], row, columns[kHourColumn + h]);
  }
  return read;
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

std::vector<std::string> HistoryFileLines(const History& history) {
  std::string header;
  for (const std::string& column : HistoryColumns()) header += (header.empty() ? "" : ",") + column;
  std::vector<std::string> lines = {header};
  lines.reserve(history.rows().size() + 1);
  for (const HistoryRow& row : history.rows()) {
    std::string line =
        CsvField(row.date) + "," + row.source.Text() + "," + std::to_string(row.tally.calls);
    for (const std::uint64_t count : row.tally.counters) line += "," + std::to_string(count);
    for (const std::uint64_t count : row.tally.hours) line += "," + std::to_string(count);
    lines.push_back(std::move(line));
  }
  return lines;
}

History ReadHistoryFile(std::string_view bytes) {
  History history;
  if (bytes.empty()) return history;
  std::size_t at = 0;
  ReadHeader(ReadRow(bytes, at, 1));
  for (std::size_t row = 2; at < bytes.size(); ++row) {
    const std::vector<std::string> fields = ReadRow(bytes, at, row);
    if (!history.Add(ReadHistoryRow(fields, row))) {
      Refuse(row, "its date and source stand in a row before");
    }
  }
  return history;
}

}  // namespace quorlen
