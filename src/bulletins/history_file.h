#ifndef QUORLEN_BULLETINS_HISTORY_FILE_H_
#define QUORLEN_BULLETINS_HISTORY_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/history.h"

namespace quorlen {

// The history file of --history: CSV as RFC 4180 has it, with line feeds for line ends, so that a
// spreadsheet opens it and a script reads it. A header row names the columns: "date", "source"
// (the log the row came from, as LogMark marks it), "calls", each counter by its stable name (the
// JSON file's), and "hour_00" to "hour_23". Then a row for each day of each log, in order.
std::vector<std::string> HistoryColumns();
// The whole file, each line ended by its line feed.
std::string HistoryFileBytes(const History& history);

// The history a file's bytes hold; an empty file holds none. Bytes that are no history of this
// format raise error 54, naming the row: a file that is not one of ours, one written by a later
// version (more columns than this one knows), or a damaged row.
History ReadHistoryFile(std::string_view bytes);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_HISTORY_FILE_H_
