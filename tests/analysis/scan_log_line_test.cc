/*
 * Checks the rule that reads a log one line at a time. ScanLines feeds lines in order into one
 * CallStats, so that dates and counts carry from line to line, and CountersRaisedBy narrows that
 * to the counters a single line raises. The tests go from phrases to the date and hour of a
 * record, then to the progress reported across several lines, and end at the limit of a counter.
 * RecordingProgress writes down what it is told as one text, which the order test compares whole.
 */
#include "analysis/scan_log_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_progress.h"

namespace quorlen {
namespace {

// The caller owns the progress, so it can still read the events after the lines are scanned.
CallStats ScanLines(const std::vector<std::string>& lines, RecordingProgress& progress) {
  CallStats stats;
  for (const std::string& line : lines) ScanLogLine(line, stats, progress);
  return stats;
}

// The result follows the order of Counter, not of the line: "at 57600at 38400" gives kBaud38400
// first. Expected lists must be written in that order.
std::vector<Counter> CountersRaisedBy(const std::string& line) {
  RecordingProgress progress;
  const CallStats stats = ScanLines({line}, progress);
  std::vector<Counter> raised;
  for (int c = 0; c < kCounterCount; ++c) {
    if (stats.counters[c] != 0) raised.push_back(static_cast<Counter>(c));
  }
  return raised;
}

using Raised = std::vector<Counter>;

// Phrases match by exact bytes, case and final point included. In "at 120000" both "at 1200" and
// "at 12000" are followed by a 0, so neither counts; in "at 57600at 38400" the letter after the
// first rate is no digit, so both do.
TEST(ScanLogLine, Phrases) {
  const struct {
    std::string line;
    Raised raised;
  } cases[] = {
      {"Local logon at 0 baud on Node 1", {kLocalLogons, kNode1Calls}},
      {"Connect at 2400 baud on Node 2, ANSI graphics mode", {kBaud2400, kNode2Calls, kAnsiCalls}},
      // A rate counts only where no digit follows it.
      {"at 12000", {kBaud12000}},
      {"at 24000", {kBaud24000}},
      {"at 1200 ", {kBaud1200}},
      {"at 1200/ARQ", {kBaud1200}},
      {"at 120000", {}},
      {"at 9600 and at 96000", {kBaud9600}},
      {"at 57600at 38400", {kBaud38400, kBaud57600}},
      {"Read Door Bulletin 3", {kDoorBulletinsRead}},
      {"Read Bulletin 3", {kBulletinsRead}},
      {"new user added", {}},
      {"NEW USER added: BOB", {kNewUsers}},
      {"Call 1 for the Day", {}},
      {"Call 1 for the Day.", {kDaysLogged}},
      {"Downloaded A, Downloaded B", {kFilesDownloaded}},
      {"Exceeded log on time, Entered message, Executed door",
       {kTimeLimitExceeded, kMessagesEntered, kDoorsExecuted}},
      {"Requested chat; Loss of carrier; Uploaded file; Incorrect password; Keyboard input",
       {kSysopPaged, kDroppedCarriers, kFilesUploaded, kIncorrectPasswords, kKeyboardTimeouts}},
      {"baud on Node 3 baud on Node 4 baud on Node 5", {kNode3Calls, kNode4Calls, kNode5Calls}},
      {"was previously locked out or deleted, bad file", {kLockedOutCalls, kBadUploads}},
      {"ASCII graphics mode RIPScrip graphics mode", {kAsciiCalls, kRipCalls}},
      {"at 4800at 14400at 16800at 19200at 21600at 26400at 28800",
       {kBaud4800, kBaud14400, kBaud16800, kBaud19200, kBaud21600, kBaud26400, kBaud28800}},
  };
  for (const auto& c : cases) EXPECT_EQ(CountersRaisedBy(c.line), c.raised) << c.line;
}

// The date and hour are found from the end of the line, not from the phrase: "08-26-94 09:15." is
// 15 bytes, and the date is the first 8 of the last 15. So "x logged off at", itself 15 bytes
// long, gives "x logged", and a shorter line starts at its first byte. The hour is read as a
// leading number: "7:" is 7 and "ab" is 0, while 24, 99, -1 and .5 raise no hour.
TEST(ScanLogLine, RecordDatesAndHours) {
  const struct {
    std::string line;
    std::string date;
    int hour;  // -1: none
  } cases[] = {
      {"BOB logged off at 08-26-94 09:15.", "08-26-94", 9},
      {"BOB logged off at 08-26-94 00:15.", "08-26-94", 0},
      {"BOB logged off at 08-26-94 23:15.", "08-26-94", 23},
      {"BOB logged off at 08-26-94 24:15.", "08-26-94", -1},
      {"BOB logged off at 08-26-94 99:15.", "08-26-94", -1},
      {"BOB logged off at 08-26-94  9:15.", "08-26-94", 9},
      {"BOB logged off at 08-26-94 7::15.", "08-26-94", 7},
      {"BOB logged off at 08-26-94 ab:15.", "08-26-94", 0},
      {"BOB logged off at 08-26-94 -1:15.", "08-26-94", -1},
      {"BOB logged off at 08-26-94 1.:15.", "08-26-94", 1},
      {"BOB logged off at 08-26-94 .5:15.", "08-26-94", -1},
      {"logged off at", "logged o", 0},
      {"x logged off at", "x logged", 0},
      // A date a caller chose shows no control byte and no "@".
      {"X logged off at\x1b[2J94 09:15.", "at?[2J94", 9},
      {"X logged off at@PAUSE@ 09:15.", "t?PAUSE?", 9},
      {"X logged off at\a\b\x7f\t-94 09:15.",
       "t???"
       "?-94",
       9},
      // Nor a C1 control (CSI is 0x9B); the CP437 letters above them stay.
      {"X logged off at\x9b"
       "6n\x80\x9f\xa0\xff"
       "9 09:15.",
       "?6n??\xa0\xff"
       "9",
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RecordingProgress progress;
    const CallStats stats = ScanLines({c.line}, progress);
    // A lone record is both the first and the last, so it sets both dates.
    EXPECT_EQ(stats.start_date, c.date);
    EXPECT_EQ(stats.end_date, c.date);
    // Looks at all 24 hours, so a count in a wrong one fails too; an expected -1 equals no h and
    // asks for zeros throughout.
    for (int h = 0; h < 24; ++h) EXPECT_EQ(stats.hour_calls[h], h == c.hour ? 1.0f : 0.0f) << h;
  }
}

// The start is the first record's date and the end the last one's, even where the end is earlier.
// "B Logged off" has a capital L and is no record, so 08-20-94 appears nowhere.
TEST(ScanLogLine, ProgressAndDatesFollowTheRecordsInFileOrder) {
  RecordingProgress progress;
  const CallStats stats =
      ScanLines({"Connect at 2400 baud", "A logged off at 08-27-94 10:00.",
                 "B Logged off at 08-20-94 10:00.", "C logged off at 08-25-94 11:00.", "other"},
                progress);
  EXPECT_EQ(stats.start_date, "08-27-94");
  EXPECT_EQ(stats.end_date, "08-25-94");
  // One "reading" for each of the five lines, with the date of the latest record up to and
  // including that line; "start" comes once, before the first record's own "reading".
  EXPECT_EQ(progress.events,
            "reading '' x1|start '08-27-94'|reading '08-27-94' x1|"
            "reading '08-27-94' x1|reading '08-25-94' x1|reading '08-25-94' x1|");
}

TEST(ScanLogLine, CountersStopAtTwoToThe24th) {
  CallStats stats;
  // One below the limit, so the first line reaches it and the second must leave it there. A float
  // cannot hold 16777217.
  stats.counters[kDaysLogged] = 16777215.0f;
  RecordingProgress progress;
  ScanLogLine("Call 1 for the Day.", stats, progress);
  EXPECT_EQ(stats[kDaysLogged], 16777216.0f);
  ScanLogLine("Call 1 for the Day.", stats, progress);
  EXPECT_EQ(stats[kDaysLogged], 16777216.0f);
}

}  // namespace
}  // namespace quorlen
