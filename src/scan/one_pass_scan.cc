/*
 * Feeds a log through a single CallerLogScan, running the caller's hook before each read, and
 * finishes the scan once the reads are over.
 */
#include "scan/log_scans.h"

namespace quorlen {

void ScanInOnePass(const CallerLogScan::ReadInto& read, CallStats& stats, ScanProgress& progress,
                   const CandidateKernel& kernel, const std::function<void()>& before_each_read,
                   LogDays* days) {
  CallerLogScan scan(stats, progress, kernel);
  scan.CountDaysInto(days);
  scan.ScanReads([&](std::span<char> space) {
    before_each_read();
    return read(space);
  });
  scan.Finish();
}

}  // namespace quorlen
