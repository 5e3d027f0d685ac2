#ifndef QUORLEN_SCAN_LOG_SCAN_H_
#define QUORLEN_SCAN_LOG_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/call_stats.h"
#include "analysis/log_days.h"
#include "analysis/scan_progress.h"
#include "scan/caller_log_scan.h"

namespace quorlen {

// Where a caller log's bytes come from: read in turn, as a pipe is, and, where the log is a file,
// at any offset by several threads at once.
class LogSource {
 public:
  virtual ~LogSource() = default;
  // The log's size where it can be read at any offset; -1 where it can only be read in turn (a
  // pipe, a FIFO, a device).
  virtual std::int64_t SizeForReadingAt() = 0;
  // The next bytes of the log, into `space`; 0 at its end.
  virtual std::size_t Read(std::span<char> space) = 0;
  // Up to `size` bytes at `offset`, 0 at the end. Called by several threads at once.
  virtual std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) = 0;
};

// How a log is scanned. Whatever the kernel, the threads and the parts, the result is that of
// reading the log line by line.
struct ScanOptions {
  const CandidateKernel* kernel = &FastestKernel();
  // How many threads scan a log that can be read at any offset, each a part at a time.
  int threads = 1;
  // Whether the days the log's lines belong to are counted, cut where the history's rows begin
  // and end (`day_cuts`, none where it is null).
  bool counts_days = false;
  const RecordCuts* day_cuts = nullptr;
  // A log is cut into parts of at least this many bytes: below that, starting a thread costs more
  // than it gains. Tests cut small logs.
  std::int64_t least_part_bytes = 8 << 20;
  const ScanTables* tables = &ScanTables::Standard();
};

// What a scan gives.
struct LogScan {
  explicit LogScan(const RecordCuts* cuts) : days(cuts) {}
  CallStats stats;
  LogDays days;             // where they were counted
  std::string first_bytes;  // the log's first LogMark::kMarkedBytes, which know it again
};

// Scans the whole log: in one pass from its first byte to its last, or, where it can be read at
// any offset and is large, in parts on several threads at once. The progress is shown each date
// as one pass would show it, and refreshed between reads or parts; a break is noticed at every
// read. A read error, a log that grew shorter while it was read, or a break ends the scan with
// its error, once every thread has stopped.
LogScan ScanCallerLog(LogSource& log, const ScanOptions& options, ScanProgress& progress);

}  // namespace quorlen

#endif  // QUORLEN_SCAN_LOG_SCAN_H_
