#include "driver/progress_screen.h"

#include "base/text_cell.h"

namespace quorlen {

namespace {

// The screen's last row is 14, the ANSI bulletin's message.
constexpr int kLastRow = 14;

}  // namespace

ProgressScreen::ProgressScreen(Console& console) : console_(console) {
  console_.set_rows_in_use(kLastRow);
}

ProgressScreen::~ProgressScreen() {
  try {
    ShowWaitingLines();
  } catch (...) {
    // Memory ran out while the run was ending: the rows are not the run's failure.
  }
}

void ProgressScreen::Write(int row, int column, int colour, std::string_view text) {
  ShowWaitingLines();
  console_.SetColour(colour, kBlack);
  console_.PlaceCursor(row, column);
  console_.ScreenWriteLine(text);
}

void ProgressScreen::ShowBanner() {
  Write(1, 25, kBrightWhite, "Quorlen (V " QUORLEN_VERSION ")     August 26, 1994");
  Write(3, 22, kBrightWhite, "Caller-Log Statistics Bulletin Maker");
  Write(5, 17, kLightGreen, "Writes MONO and ANSI statistics bulletins for your BBS");
}

void ProgressScreen::ShowStartDate(const std::string& start_date) {
  Write(8, 28, kCyan, "Log Start Date Is:");
  Write(8, 47, kYellow, start_date);
}

void ProgressScreen::ShowReadingDate(const std::string& end_date, std::uint64_t lines) {
  if (lines == 0) return;
  if (waiting_lines_ != 0 && end_date != waiting_date_) ShowWaitingLines();
  waiting_date_ = end_date;
  waiting_lines_ += lines;
}

// Row 10 looks the same for every line that shows the same date, so the writes are made once
// and repeated by count.
void ProgressScreen::ShowWaitingLines() {
  if (waiting_lines_ == 0) return;
  const std::uint64_t lines = waiting_lines_;
  waiting_lines_ = 0;
  console_.BeginRepeatable();
  Write(10, 28, kCyan, "Reading Data From:  ");
  Write(10, 47, kYellow, waiting_date_);
  console_.Repeat(lines - 1);
}

// A terminal shows the date being read as it is read; redirected, the rows wait for the next date.
void ProgressScreen::Refresh() {
  if (console_.terminal()) ShowWaitingLines();
  console_.ShowNow();
}

void ProgressScreen::ShowCreatingMono() { Write(13, 30, kLightGrey, "Creating MONO Bulletin!"); }

void ProgressScreen::ShowCreatingAnsi() { Write(14, 30, kLightBlue, "Creating ANSI Bulletin!"); }

}  // namespace quorlen
