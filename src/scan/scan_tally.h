#ifndef QUORLEN_SCAN_SCAN_TALLY_H_
#define QUORLEN_SCAN_SCAN_TALLY_H_

#include <array>
#include <cstdint>

#include "analysis/call_stats.h"

namespace quorlen {

// What a scan counted, as whole numbers not yet added to CallStats: the scans of the parts of one
// log add up so, and only their sum meets the counters' limit.
struct ScanTally {
  std::array<std::uint64_t, kCounterCount> counters{};
  std::array<std::uint64_t, 24> hours{};

  void Add(const ScanTally& other) {
    for (int c = 0; c < kCounterCount; ++c) counters[c] += other.counters[c];
    for (int h = 0; h < 24; ++h) hours[h] += other.hours[h];
  }
  void AddTo(CallStats& stats) const {
    for (int c = 0; c < kCounterCount; ++c) AddCount(stats.counters[c], counters[c]);
    for (int h = 0; h < 24; ++h) AddCount(stats.hour_calls[h], hours[h]);
  }
};

}  // namespace quorlen

#endif  // QUORLEN_SCAN_SCAN_TALLY_H_
