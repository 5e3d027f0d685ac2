#ifndef QUORLEN_ANALYSIS_CALL_STATS_H_
#define QUORLEN_ANALYSIS_CALL_STATS_H_

#include <array>
#include <string>

#include "analysis/phrase_table.h"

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

// Told of the dates as the scan takes them, for the progress screen.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void ShowStartDate(const std::string& start_date) = 0;
  // Shows the date being read, for `lines` lines in a row.
  virtual void ShowReadingDate(const std::string& end_date, std::uint64_t lines) = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_CALL_STATS_H_
