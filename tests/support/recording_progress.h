#ifndef QUORLEN_TESTS_SUPPORT_RECORDING_PROGRESS_H_
#define QUORLEN_TESTS_SUPPORT_RECORDING_PROGRESS_H_

#include <string>

#include "analysis/call_stats.h"
#include "analysis/scan_progress.h"

namespace quorlen {

// Writes down what the scan shows, one event after another; consecutive reading events of the
// same date are merged when `merge` is set, since a streamed scan reports them by count.
class RecordingProgress : public ScanProgress {
 public:
  explicit RecordingProgress(bool merge = false) : merge_(merge) {}

  void ShowStartDate(const std::string& start_date) override {
    Close();
    events += "start '" + start_date + "'|";
  }
  void ShowReadingDate(const std::string& end_date, std::uint64_t lines) override {
    if (!merge_) {
      events += "reading '" + end_date + "' x" + std::to_string(lines) + "|";
      return;
    }
    if (open_ && date_ == end_date) {
      count_ += lines;
      return;
    }
    Close();
    open_ = true;
    date_ = end_date;
    count_ = lines;
  }
  // Ends a merged run of reading events.
  void Close() {
    if (open_) events += "reading '" + date_ + "' x" + std::to_string(count_) + "|";
    open_ = false;
  }

  std::string events;

 private:
  bool merge_;
  bool open_ = false;
  std::string date_;
  std::uint64_t count_ = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_TESTS_SUPPORT_RECORDING_PROGRESS_H_
