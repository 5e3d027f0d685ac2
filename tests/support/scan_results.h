#ifndef QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_
#define QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scan_log_line.h"
#include "runtime/file_channels.h"
#include "scan/caller_log_scan.h"
#include "scan/log_scan.h"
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

// Reads up to `size` bytes of a test's log at `offset`, and fails as the test likes.
using BytesAt = std::function<std::size_t(char* buffer, std::size_t size, std::int64_t offset)>;

// A log of `size` bytes that `read_at` reads, as a file is: at any offset, or in turn.
class ReadAtLog : public LogSource {
 public:
  ReadAtLog(std::int64_t size, BytesAt read_at) : size_(size), read_at_(std::move(read_at)) {}
  std::int64_t SizeForReadingAt() override { return size_; }
  std::size_t Read(std::span<char> space) override {
    const std::size_t got = read_at_(space.data(), space.size(), at_);
    at_ += static_cast<std::int64_t>(got);
    return got;
  }
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override {
    return read_at_(buffer, size, offset);
  }

 private:
  std::int64_t size_;
  BytesAt read_at_;
  std::int64_t at_ = 0;
};

// The bytes of `log` at `offset`, as a file gives them.
inline BytesAt ReadFrom(const std::string& log) {
  return [&log](char* buffer, std::size_t size, std::int64_t offset) {
    if (offset >= static_cast<std::int64_t>(log.size())) return std::size_t{0};
    const std::size_t got = std::min(size, log.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, log.data() + offset, got);
    return got;
  };
}

// The scan in parts of a log of `size` bytes on `threads` threads, however small the log, its
// days counted, cut at `cuts`.
inline ScanResult ScannedInParts(std::int64_t size, int threads, const BytesAt& read_at,
                                 const CandidateKernel& kernel = FastestKernel(),
                                 const RecordCuts* cuts = nullptr) {
  ReadAtLog log(size, read_at);
  ScanOptions options{&kernel, threads, true, cuts};
  options.least_part_bytes = 1;
  RecordingProgress progress(true);
  LogScan scan = ScanCallerLog(log, options, progress);
  progress.Close();
  return {scan.stats, progress.events, scan.days};
}

inline ScanResult InParts(const std::string& log, int threads, const CandidateKernel& kernel,
                          const RecordCuts* cuts = nullptr) {
  return ScannedInParts(static_cast<std::int64_t>(log.size()), threads, ReadFrom(log), kernel,
                        cuts);
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_SCAN_RESULTS_H_
