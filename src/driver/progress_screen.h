#ifndef QUORLEN_DRIVER_PROGRESS_SCREEN_H_
#define QUORLEN_DRIVER_PROGRESS_SCREEN_H_

#include "analysis/call_stats.h"
#include "runtime/console.h"

namespace quorlen {

// The console screen of the run: the banner, the date of the first record, the date being read
// and the message as the MONO bulletin is begun. Each write sets its colour and place first.
class ProgressScreen : public ScanProgress {
 public:
  explicit ProgressScreen(Console& console) : console_(console) {}

  void ShowBanner();
  void ShowStartDate(const std::string& start_date) override;
  void ShowReadingDate(const std::string& end_date, std::uint64_t lines) override;
  void ShowCreatingMono();
  void ShowCreatingAnsi();
  // Shows the latest date now: the log may be slow to deliver its next bytes.
  void Refresh() { console_.ShowNow(); }

 private:
  void Write(int row, int column, int colour, std::string_view text);

  Console& console_;
};

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_PROGRESS_SCREEN_H_
