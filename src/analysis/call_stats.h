#ifndef QUORLEN_ANALYSIS_CALL_STATS_H_
#define QUORLEN_ANALYSIS_CALL_STATS_H_

#include <array>
#include <cstdint>
#include <string>

#include "analysis/counters.h"

namespace quorlen {

// What the caller log tells: the phrase counters, the calls by hour of the day, and the dates of
// the first and the latest "logged off at" record. Counters are single precision: they hold
// whole numbers exactly up to 16,777,216, where adding 1 leaves them unchanged.
struct CallStats {
  std::array<float, kCounterCount> counters{};
  std::array<float, 24> hour_calls{};
  std::string start_date;
  std::string end_date;
  bool start_found = false;

  float operator[](Counter counter) const { return counters[counter]; }
  void Raise(Counter counter) { counters[counter] += 1.0f; }
  bool operator==(const CallStats&) const = default;
};

// A counter held in single precision stops at 2 to the 24th, where adding 1 changes it no more:
// `count` is added as that many additions of 1 would add it.
inline void AddCount(float& counter, std::uint64_t count) {
  constexpr double kLargestStep = 16777216.0;
  if (count == 0 || counter >= kLargestStep) return;
  const double sum = static_cast<double>(counter) + static_cast<double>(count);
  counter = static_cast<float>(sum < kLargestStep ? sum : kLargestStep);
}

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_CALL_STATS_H_
