/*
 * Scans a caller log in one pass or in parts on several threads, as its size and the options
 * decide, and gathers it all into one LogScan. One pass copies the log's first bytes out of its
 * own reads. A scan in parts reads them separately beforehand, and only where days are counted.
 */
#include "scan/log_scan.h"

#include <algorithm>

#include "analysis/history.h"
#include "host/interrupt.h"
#include "scan/parted_scan.h"

namespace quorlen {

namespace {

// The log's first bytes, read whole: a short read would make them another log's.
std::string FirstBytes(LogSource& log, std::int64_t log_size) {
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(log_size, static_cast<std::int64_t>(LogMark::kMarkedBytes)));
  std::string first(wanted, '\0');
  for (std::size_t got = 0; got < wanted;) {
    const std::size_t more =
        log.ReadAt(first.data() + got, wanted - got, static_cast<std::int64_t>(got));
    // The size was taken earlier, so the log may have ended since; without this the loop would
    // never finish.
    if (more == 0) RaiseLogGrewShorter();
    got += more;
  }
  return first;
}

void ScanInOnePass(LogSource& log, const ScanOptions& options, ScanProgress& progress,
                   LogScan& result) {
  CallerLogScan scan(result.stats, progress, *options.kernel, *options.tables);
  scan.CountDaysInto(options.counts_days ? &result.days : nullptr);
  scan.ScanReads([&](std::span<char> space) {
    CheckForInterrupt();
    progress.Refresh();
    const std::size_t got = log.Read(space);
    // Falls to zero once the mark is full, and cannot wrap, since no append goes past it.
    const std::size_t wanted = LogMark::kMarkedBytes - result.first_bytes.size();
    result.first_bytes.append(space.data(), std::min(got, wanted));
    return got;
  });
  scan.Finish();
}

}  // namespace

LogScan ScanCallerLog(LogSource& log, const ScanOptions& options, ScanProgress& progress) {
  LogScan result(options.day_cuts);
  // Pipes, FIFOs and devices are read in one pass.
  const std::int64_t size = log.SizeForReadingAt();
  // With 4 threads and parts of 8 MiB, a 20 MiB log gives 2, passed on as the thread count; one
  // under 8 MiB gives 0 and takes one pass.
  const std::int64_t parts =
      size < 0 ? 1 : std::min<std::int64_t>(options.threads, size / options.least_part_bytes);
  if (parts <= 1) {
    ScanInOnePass(log, options, progress, result);
    return result;
  }
  if (options.counts_days) result.first_bytes = FirstBytes(log, size);
  ScanInParts(
      size, static_cast<int>(parts),
      [&log](char* buffer, std::size_t wanted, std::int64_t offset) {
        return log.ReadAt(buffer, wanted, offset);
      },
      result.stats, progress, *options.kernel, *options.tables,
      options.counts_days ? &result.days : nullptr);
  return result;
}

}  // namespace quorlen
