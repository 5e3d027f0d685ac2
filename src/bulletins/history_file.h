#ifndef QUORLEN_BULLETINS_HISTORY_FILE_H_
#define QUORLEN_BULLETINS_HISTORY_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/history.h"

namespace quorlen {

// The history file of --history: CSV as RFC 4180 has it, with line feeds for line ends, so that a
// spreadsheet opens it and a script reads it. A header row names the columns: "date", "source"
// (the log the row came from, RowSource), "calls", each counter by its stable name (the JSON
// file's), "hour_00" to "hour_23", "first_record" and "last_record" (the keys of the row's first
// and last records, HistoryRow), and "first_time" and "last_time" (theirs). Then a row for each
// stretch of each log, in order.
std::vector<std::string> HistoryColumns();
// The whole file, each line ended by its line feed.
std::string HistoryFileBytes(const History& history);

// The history a file's bytes hold, as this version writes it, or version 2.1 (without the keys),
// or a spreadsheet saves it (a byte-order mark, CR LF). Bytes that are no such history raise error
// 54, naming the row: an empty file (a history holds its header at least), a file that is not one
// of ours, one written by a later version (more columns than this one knows), or a damaged row. A
// long history is read on as many as `threads` threads, to the same rows and the same refusals.
History ReadHistoryFile(std::string_view bytes, int threads = 1);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_HISTORY_FILE_H_
