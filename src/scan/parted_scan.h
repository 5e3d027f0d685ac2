#ifndef QUORLEN_SCAN_PARTED_SCAN_H_
#define QUORLEN_SCAN_PARTED_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "analysis/call_stats.h"
#include "analysis/log_days.h"
#include "analysis/scan_progress.h"
#include "scan/caller_log_scan.h"

namespace quorlen {

// Reads up to `size` bytes at `offset` into `buffer`; 0 at the end. Called by several threads at
// once.
using ReadAtFunction =
    std::function<std::size_t(char* buffer, std::size_t size, std::int64_t offset)>;

// Scans a log of `size` bytes in parts, on `threads` threads at once. The log is cut just after
// line feeds, where a line always begins, so nothing but the dates crosses a cut: the counters
// and hours add up as whole numbers (and only their sum meets the counters' limit), the first
// date comes from the first part that holds a record and the last from the last, and a byte 26
// ends the data in its part and drops every part after it. What each part shows is replayed to
// `progress` in the order of the parts, so that the screen is the same too, and the progress is
// refreshed after each part's. Threads that run out of memory leave the rest to this one. The
// days, where `days` is given, are those of one scan too.
void ScanInParts(std::int64_t size, int threads, const ReadAtFunction& read_at, CallStats& stats,
                 ScanProgress& progress, const CandidateKernel& kernel, const ScanTables& tables,
                 LogDays* days);

// A log that grew shorter while it was read in parts, or whose first bytes were read short (cut by
// a rotation, say): nothing it gave can be trusted.
[[noreturn]] void RaiseLogGrewShorter();

}  // namespace quorlen

#endif  // QUORLEN_SCAN_PARTED_SCAN_H_
