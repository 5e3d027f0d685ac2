#ifndef QUORLEN_ANALYSIS_SCAN_LOG_LINE_H_
#define QUORLEN_ANALYSIS_SCAN_LOG_LINE_H_

#include <span>
#include <string>
#include <string_view>

#include "analysis/call_stats.h"
#include "analysis/scan_progress.h"

namespace quorlen {

// Judges one line of the caller log, without its line end: its record date and hour, if it is a
// record, and every phrase it holds. This is the rule itself, line by line; CallerLogScan applies
// the same rule to a whole log streamed in blocks.
void ScanLogLine(std::string_view line, CallStats& stats, ScanProgress& progress,
                 std::span<const Phrase> phrases = kPhrases);

// Whether the line holds the phrase; a rate only where no digit follows it.
bool HoldsPhrase(std::string_view line, const Phrase& phrase);

// The last `count` characters of the text, or all of it where it is shorter.
inline std::string_view LastOf(std::string_view text, std::size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// The date of a record: the first 8 of its last 15 characters. (Inline: the scan asks it of
// every record.)
inline std::string_view RecordDate(std::string_view line) { return LastOf(line, 15).substr(0, 8); }
// A record's date as the bulletins and the screen show it. A caller can get "logged off at" into a
// logged text and so choose the date's bytes: a control byte (0 to 31, 127, and 128 to 159, which
// a terminal that honours 8-bit controls takes for ESC and its kin) or "@" could drive every
// caller's terminal or the BBS's display codes, so each becomes "?". A real date ("08-26-94") is
// unchanged.
std::string ShownDate(std::string_view date);
// The hour of a record: the first 2 of its last 6 characters.
inline std::string_view HourText(std::string_view line) { return LastOf(line, 6).substr(0, 2); }
// The time of a record, as "14:11." ends it: the first 5 of its last 6 characters.
inline std::string_view RecordTime(std::string_view line) { return LastOf(line, 6).substr(0, 5); }
// The hour of the day that an hour text counts under, or -1 for none.
int HourOfDay(std::string_view hour_text);

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_SCAN_LOG_LINE_H_
