#ifndef QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_
#define QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scan_log_line.h"
#include "runtime/file_channels.h"
#include "scan/caller_log_scan.h"
#include "scan/log_scans.h"
#include "support/memory_files.h"
#include "support/recording_progress.h"

namespace quorlen::testing {

// What a scan of a log gives: the counters, hours and dates, what it showed, line by line, and the
// days its lines belong to.
struct ScanResult {
  CallStats stats;
  std::string events;
  LogDays days;
  bool operator==(const ScanResult&) const = default;
};

// The day rule for one line, itself: its phrases wait for their record, and a record takes what
// waits, its own line's phrases with it.
inline void CountLineDay(std::string_view line, LogDays& days, std::span<const Phrase> phrases) {
  for (const Phrase& phrase : phrases) {
    if (HoldsPhrase(line, phrase)) ++days.waiting().counters[phrase.counter];
  }
  if (line.find(kRecordMarker) == std::string_view::npos) return;
  DayTally& day =
      days.At(days.Record(ShownDate(RecordDate(line)), KeyOfRecord(line), RecordTime(line)));
  ++day.calls;
  if (const int hour = HourOfDay(HourText(line)); hour >= 0) ++day.hours[hour];
}

// The rule itself: ReadLine until AtEnd, and ScanLogLine for each line; the days cut where `cuts`
// says.
inline ScanResult LineByLine(const std::string& log, std::span<const Phrase> phrases = kPhrases,
                             const RecordCuts* cuts = nullptr) {
  MemoryFiles disk;
  disk.Put("log", log);
  FileChannels files(disk);
  files.OpenForReading("log", 1);
  ScanResult result;
  result.days = LogDays(cuts);
  RecordingProgress progress(true);
  while (files.AtEnd(1) != -1) {
    const std::string line = files.ReadLine(1);
    ScanLogLine(line, result.stats, progress, phrases);
    CountLineDay(line, result.days, phrases);
  }
  progress.Close();
  result.events = progress.events;
  return result;
}

// The log's records, in order, as the line rule reads them.
inline std::vector<std::string> RecordLines(const std::string& log) {
  MemoryFiles disk;
  disk.Put("log", log);
  FileChannels files(disk);
  files.OpenForReading("log", 1);
  std::vector<std::string> records;
  while (files.AtEnd(1) != -1) {
    std::string line = files.ReadLine(1);
    if (line.find(kRecordMarker) != std::string::npos) records.push_back(std::move(line));
  }
  return records;
}

// Their keys.
inline std::vector<RecordKey> RecordKeys(const std::string& log) {
  std::vector<RecordKey> keys;
  for (const std::string& line : RecordLines(log)) keys.push_back(KeyOfRecord(line));
  return keys;
}

// The fast scan, the log handed over in blocks of the size given.
inline ScanResult Streamed(const std::string& log, std::size_t block, const CandidateKernel& kernel,
                           const ScanTables& tables = ScanTables::Standard(),
                           const RecordCuts* cuts = nullptr) {
  ScanResult result;
  result.days = LogDays(cuts);
  RecordingProgress progress(true);
  CallerLogScan scan(result.stats, progress, kernel, tables);
  scan.CountDaysInto(&result.days);
  for (std::size_t at = 0; at < log.size() && !scan.done(); at += block) {
    scan.Feed(std::string_view(log).substr(at, block));
  }
  scan.Finish();
  progress.Close();
  result.events = progress.events;
  return result;
}

// The scan in parts, on `threads` threads.
inline ScanResult InParts(const std::string& log, int threads, const CandidateKernel& kernel,
                          const RecordCuts* cuts = nullptr) {
  ScanResult result;
  result.days = LogDays(cuts);
  RecordingProgress progress(true);
  const auto read_at = [&log](char* buffer, std::size_t size, std::int64_t offset) {
    if (offset >= static_cast<std::int64_t>(log.size())) return std::size_t{0};
    const std::size_t got = std::min(size, log.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, log.data() + offset, got);
    return got;
  };
  ScanInParts(static_cast<std::int64_t>(log.size()), threads, read_at, result.stats, progress,
              kernel, {}, &result.days);
  progress.Close();
  result.events = progress.events;
  return result;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_
