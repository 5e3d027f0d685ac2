/*
 * Counts one log line into the statistics by plain string searches. A record's date and hour are
 * taken first, then the phrases are tried on records and other lines alike. Lines must come in log
 * order: the first record fixes the start date, the latest the end date.
 */
#include "analysis/scan_log_line.h"

#include "base/ascii.h"
#include "runtime/number_reading.h"

namespace quorlen {

bool HoldsPhrase(std::string_view line, const Phrase& phrase) {
  // The search resumes one byte on, so a rejected rate does not hide a later one: in "at 12000, at
  // 1200" the first hit is followed by "0", the second ends the line and counts.
  for (std::size_t at = line.find(phrase.text); at != std::string_view::npos;
       at = line.find(phrase.text, at + 1)) {
    const std::size_t after = at + phrase.text.size();
    if (!phrase.rate || after == line.size() || !IsDigit(line[after])) return true;
  }
  return false;
}

std::string ShownDate(std::string_view date) {
  std::string shown(date);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || (byte >= 127 && byte < 160) || c == '@') c = '?';
  }
  return shown;
}

int HourOfDay(std::string_view hour_text) {
  const auto hour = static_cast<float>(TextToNumber(hour_text));
  // Only a whole number from 0 to 23 finds its equal here; 24 or 7.5 gives -1 and keeps hour_calls
  // from being indexed out of range.
  for (int h = 0; h < 24; ++h) {
    if (hour == static_cast<float>(h)) return h;
  }
  return -1;
}

void ScanLogLine(std::string_view line, CallStats& stats, ScanProgress& progress,
                 std::span<const Phrase> phrases) {
  const bool record = line.find(kRecordMarker) != std::string_view::npos;
  if (!stats.start_found && record) {
    stats.start_date = ShownDate(RecordDate(line));
    progress.ShowStartDate(stats.start_date);
    stats.start_found = true;
  }
  if (record) stats.end_date = ShownDate(RecordDate(line));
  progress.ShowReadingDate(stats.end_date, 1);
  if (record) {
    const int hour = HourOfDay(HourText(line));
    if (hour >= 0) stats.hour_calls[hour] += 1.0f;
  }
  for (const Phrase& phrase : phrases) {
    if (HoldsPhrase(line, phrase)) stats.Raise(phrase.counter);
  }
}

}  // namespace quorlen
