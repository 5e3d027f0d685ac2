#ifndef QUORLEN_SCAN_LOG_SCANS_H_
#define QUORLEN_SCAN_LOG_SCANS_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "analysis/call_stats.h"
#include "analysis/scan_progress.h"
#include "scan/caller_log_scan.h"

namespace quorlen {

// The two ways a whole caller log is scanned, with the one result of the line rule: in one pass
// from its first byte to its last, or, where it can be read at any offset and is large, in parts
// on several threads at once.

// Scans the log that `read` hands over in turn, into `stats`, and where `days` is given into the
// days its lines belong to; `before_each_read` comes first each time (a break, the screen brought
// up to date).
void ScanInOnePass(const CallerLogScan::ReadInto& read, CallStats& stats, ScanProgress& progress,
                   const CandidateKernel& kernel, const std::function<void()>& before_each_read,
                   LogDays* days = nullptr);

// Reads up to `size` bytes at `offset` into `buffer`; 0 at the end. Called by several threads at
// once.
using ReadAtFunction =
    std::function<std::size_t(char* buffer, std::size_t size, std::int64_t offset)>;

// Scans a log of `size` bytes that can be read at any offset in parts, on `threads` threads at
// once. The log is cut just after line feeds, where a line always begins, so nothing but the dates
// crosses a cut: the counters and hours add up as whole numbers (and only their sum meets the
// counters' limit), the first date comes from the first part that holds a record and the last
// from the last, and a byte 26 ends the data in its part and drops every part after it. What
// each part shows is replayed to `progress` in the order of the parts, so that the screen is the
// same too; `between_parts` is called after each part's. A read error, a log that grew shorter or
// a break in any part ends the scan as it would end one scan, once every thread has stopped;
// threads that run out of memory leave the rest to this one. The days, where they are counted,
// are those of one scan too.
void ScanInParts(std::int64_t size, int threads, const ReadAtFunction& read_at, CallStats& stats,
                 ScanProgress& progress, const CandidateKernel& kernel,
                 const std::function<void()>& between_parts = {}, LogDays* days = nullptr,
                 const ScanTables& tables = ScanTables::Standard());

// A log that grew shorter while it was read in parts, or whose first bytes were read short (cut by
// a rotation, say): nothing it gave can be trusted.
[[noreturn]] void RaiseLogGrewShorter();

}  // namespace quorlen

#endif  // QUORLEN_SCAN_LOG_SCANS_H_
