#ifndef QUORLEN_TESTS_SUPPORT_HISTORY_READS_H_
#define QUORLEN_TESTS_SUPPORT_HISTORY_READS_H_

#include <string>
#include <vector>

#include "analysis/history.h"
#include "bulletins/history_file.h"
#include "support/scan_results.h"

namespace quorlen::testing {

// The logs read in turn, each cut where the history's rows begin and end, the history written
// to its file and read back between them, as nightly runs do.
inline History ReadInTurn(const std::vector<std::string>& logs) {
  History history;
  for (const std::string& log : logs) {
    const RecordCuts cuts = history.Cuts();
    history.Merge(LineByLine(log, kPhrases, &cuts).days, log);
    history = ReadHistoryFile(HistoryFileBytes(history));
  }
  return history;
}

// Each date's figures, the logs added up: "1994-08-01 calls 9 ... |" for every date.
inline std::string Figures(const History& history) {
  std::string figures;
  for (const HistoryDay& day : history.Days()) {
    figures += day.date + " calls " + std::to_string(day.tally.calls);
    for (const std::uint64_t count : day.tally.counters) figures += " " + std::to_string(count);
    for (const std::uint64_t count : day.tally.hours) figures += " " + std::to_string(count);
    figures += "|\n";
  }
  return figures;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_HISTORY_READS_H_
