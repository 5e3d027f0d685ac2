#include "driver/progress_screen.h"

namespace quorlen {

namespace {

constexpr int kCyan = 3;
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr int kBlack = 0;

}  // namespace

void ProgressScreen::Write(int row, int column, int colour, std::string_view text) {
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

// Row 10 looks the same for every line that shows the same date, so the writes are made once
// and repeated by count.
void ProgressScreen::ShowReadingDate(const std::string& end_date, std::uint64_t lines) {
  if (lines == 0) return;
  console_.BeginRepeatable();
  Write(10, 28, kCyan, "Reading Data From:  ");
  Write(10, 47, kYellow, end_date);
  console_.Repeat(lines - 1);
}

void ProgressScreen::ShowCreatingMono() { Write(13, 30, kLightGrey, "Creating MONO Bulletin!"); }

void ProgressScreen::ShowCreatingAnsi() { Write(14, 30, kLightBlue, "Creating ANSI Bulletin!"); }

}  // namespace quorlen
