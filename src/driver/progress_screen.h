#ifndef QUORLEN_DRIVER_PROGRESS_SCREEN_H_
#define QUORLEN_DRIVER_PROGRESS_SCREEN_H_

#include <cstdint>
#include <string>

#include "analysis/call_stats.h"
#include "analysis/scan_progress.h"
#include "runtime/console.h"

namespace quorlen {

// The console screen of the run: the banner, the date of the first record, the date being read
// and the message as the MONO bulletin is begun. Each write sets its colour and place first.
//
// Row 10 is written once for each line read; the lines that show one date in a row are written
// together, however many reads or parts of the log they came in, so that the repeated row is
// copied as few times as can be.
class ProgressScreen : public ScanProgress {
 public:
  explicit ProgressScreen(Console& console);
  // The lines still waiting are shown, as they would have been had the run gone on.
  ~ProgressScreen() override;

  void ShowBanner();
  void ShowStartDate(const std::string& start_date) override;
  void ShowReadingDate(const std::string& end_date, std::uint64_t lines) override;
  void ShowCreatingMono();
  void ShowCreatingAnsi();
  // Shows the latest date now: the log may be slow to deliver its next bytes.
  void Refresh() override;
  bool Shows() const override { return console_.shows(); }

 private:
  void Write(int row, int column, int colour, std::string_view text);
  void ShowWaitingLines();

  Console& console_;
  std::string waiting_date_;
  std::uint64_t waiting_lines_ = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_PROGRESS_SCREEN_H_
