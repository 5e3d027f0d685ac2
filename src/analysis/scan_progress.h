#ifndef QUORLEN_ANALYSIS_SCAN_PROGRESS_H_
#define QUORLEN_ANALYSIS_SCAN_PROGRESS_H_

#include <cstdint>
#include <string>

namespace quorlen {

// Told of the dates as the scan takes them, for the progress screen.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void ShowStartDate(const std::string& start_date) = 0;
  // Shows the date being read, for `lines` lines in a row.
  virtual void ShowReadingDate(const std::string& end_date, std::uint64_t lines) = 0;
  // Brings what is shown up to date, between the scan's reads; nothing where nothing waits.
  virtual void Refresh() {}
  // Whether the dates are shown anywhere: where not, they need not be kept for later.
  virtual bool Shows() const { return true; }
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_SCAN_PROGRESS_H_
