// The history file's bytes: CSV a spreadsheet opens, read back to the same rows, and every file
// that is no history of this version refused with its row.
#include "bulletins/history_file.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "support/scan_results.h"

namespace quorlen {
namespace {

// The whole header, in order: date, source and calls, then 38 counters and 24 hours, 65 names in
// all. Reading compares against it, so a renamed or moved column turns files already written into
// ones that are refused.
const std::string kHeader =
    "date,source,calls,local_logons,baud_1200,baud_2400,baud_4800,baud_9600,baud_12000,baud_14400,"
    "baud_16800,baud_19200,baud_21600,baud_24000,baud_26400,baud_28800,baud_38400,baud_57600,"
    "time_limit_exceeded,files_downloaded,messages_entered,doors_executed,new_users,bulletins_read,"
    "sysop_paged,dropped_carriers,files_uploaded,incorrect_passwords,keyboard_timeouts,"
    "node_1_calls,node_2_calls,node_3_calls,node_4_calls,node_5_calls,locked_out_calls,"
    "door_bulletins_read,bad_uploads,days_logged,ascii_calls,ansi_calls,ripscrip_calls,hour_00,"
    "hour_01,hour_02,hour_03,hour_04,hour_05,hour_06,hour_07,hour_08,hour_09,hour_10,hour_11,"
    "hour_12,hour_13,hour_14,hour_15,hour_16,hour_17,hour_18,hour_19,hour_20,hour_21,hour_22,"
    "hour_23";
// A row of the 65 fields: its date, source, calls and then 62 counts of zero.
std::string Row(const std::string& date, const std::string& source = "21:0123456789abcdef",
                const std::string& calls = "1") {
  // The default source has the shape of a log's mark: a size, a colon and 16 hexadecimal digits.
  std::string row = date + "," + source + "," + calls;
  for (int k = 0; k < 62; ++k) row += ",0";
  return row;
}

TEST(HistoryFile, RowsGoOutAndComeBackAsTheyWere) {
  // Two records: one with a calendar date, and one whose eight date characters hold a comma, a
  // blank and a quote, which makes the CSV quoting necessary.
  const std::string log =
      "Call 1 for the Day.\r\nConnect at 2400 baud on Node 1\r\nA logged off at 08-26-94 13:05."
      "\r\nX logged off at\"8, 3?\"94 09:15.\r\nDownloaded\r\n";
  // The row's source is the mark of this log, which starts with the log's size in bytes; the
  // header check below relies on that.
  History history;
  history.Replace(LogMark::Of(log), log, testing::LineByLine(log).days);
  const std::string bytes = HistoryFileBytes(history);
  EXPECT_TRUE(bytes.starts_with(kHeader + "\n1994-08-26," + std::to_string(log.size()) + ":"));
  // A name that holds a quote and a comma is quoted, its quotes doubled; each line ends in LF.
  EXPECT_NE(bytes.find("\n\"not a date: 8, 3?\"\"94\","), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(ReadHistoryFile(bytes).rows(), history.rows());
  // As a spreadsheet may save it again.
  std::string saved = bytes;
  // The insertion pushes the LF one place on, so the search resumes two places further; a smaller
  // step would find the same LF again and never end.
  for (std::size_t at = 0; (at = saved.find('\n', at)) != std::string::npos; at += 2) {
    saved.insert(at, "\r");
  }
  EXPECT_EQ(ReadHistoryFile(saved).rows(), history.rows());
  // An empty file is a history without rows, not an error.
  EXPECT_TRUE(ReadHistoryFile("").rows().empty());
}

// Rows are counted from 1 with the header as the first, so the first row of data is row 2. The cut
// row keeps 60 characters: 32 for date, source and a calls of 1, then 14 zeros with their commas,
// which gives the 17 fields of the message.
TEST(HistoryFile, WhatIsNoHistoryOfThisVersionIsRefusedWithItsRow) {
  const std::string row = Row("1994-08-26");
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"not ours", "name,calls\nBob,3\n",
       "row 1: it is not a history of quorlen: its header names other columns"},
      {"a later format", kHeader + ",hour_24\n" + row + ",0\n",
       "row 1: it was written by a later version of quorlen: its header names 1 columns more"},
      {"a row cut short", kHeader + "\n" + row + "\n" + row.substr(0, 60) + "\n",
       "row 3: it holds 17 fields where the header names 65"},
      {"a count that is none",
       kHeader + "\n" + Row("1994-08-26", "21:0123456789abcdef", "-1") + "\n",
       "row 2: its calls is no whole number: \"-1\""},
      {"a date that is none", kHeader + "\n" + Row("1994-02-30") + "\n",
       "row 2: its date is none: \"1994-02-30\""},
      {"a source that is none", kHeader + "\n" + Row("1994-08-26", "CALLER.LOG") + "\n",
       "row 2: its source is no log's mark: \"CALLER.LOG\""},
      {"a row twice", kHeader + "\n" + row + "\n" + row + "\n",
       "row 3: its date and source stand in a row before"},
      {"a quote never closed", kHeader + "\n\"1994-08-26,\n",
       "row 2: a quoted field is never closed"},
  };
  // Each case has a single fault, so the reason can be compared word for word.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadHistoryFile(c.bytes);
      // Reached only when the file was accepted, which fails the case.
      ADD_FAILURE() << "read";
    } catch (const RunError& error) {
      // Every refusal carries the same error number; only the reason tells them apart.
      EXPECT_EQ(error.number(), kBadFileMode);
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
}

}  // namespace
}  // namespace quorlen
