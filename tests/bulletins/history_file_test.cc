// The history file's bytes: CSV a spreadsheet opens, read back to the same rows, and every file
// that is no history of this version refused with its row.
#include "bulletins/history_file.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "support/scan_results.h"

namespace quorlen {
namespace {

// The 65 columns of the earlier version: date, source and calls, then 62 counts from local_logons
// to hour_23. They are spelled out by hand, so a column renamed, moved or dropped in the writer
// fails here instead of silently changing the format of histories already on disk.
const std::string kOldHeader =
    "date,source,calls,local_logons,baud_1200,baud_2400,baud_4800,baud_9600,baud_12000,baud_14400,"
    "baud_16800,baud_19200,baud_21600,baud_24000,baud_26400,baud_28800,baud_38400,baud_57600,"
    "time_limit_exceeded,files_downloaded,messages_entered,doors_executed,new_users,bulletins_read,"
    "sysop_paged,dropped_carriers,files_uploaded,incorrect_passwords,keyboard_timeouts,"
    "node_1_calls,node_2_calls,node_3_calls,node_4_calls,node_5_calls,locked_out_calls,"
    "door_bulletins_read,bad_uploads,days_logged,ascii_calls,ansi_calls,ripscrip_calls,hour_00,"
    "hour_01,hour_02,hour_03,hour_04,hour_05,hour_06,hour_07,hour_08,hour_09,hour_10,hour_11,"
    "hour_12,hour_13,hour_14,hour_15,hour_16,hour_17,hour_18,hour_19,hour_20,hour_21,hour_22,"
    "hour_23";
// The four added columns stand at the end, which makes 69 and keeps the old header a prefix of the
// new one.
const std::string kHeader = kOldHeader + ",first_record,last_record,first_time,last_time";
// Sixteen lower-case hex digits, the form of a record's key. The rows below use it both as their
// source and as the key of their first and last records.
const std::string kLog = "0123456789abcdef";

// A row of the 69 fields: its date, source, calls, 62 counts of zero, the keys of its first and
// last records and their times.
std::string Row(const std::string& date, const std::string& source = kLog,
                const std::string& calls = "1", const std::string& keys = kLog + "," + kLog) {
  // The field count must match kHeader: 3 here, 62 zeros, 2 in `keys` and 2 empty times make 69.
  // `keys` therefore has to bring its own comma, and a lone "," stands for two empty keys.
  std::string row = date + "," + source + "," + calls;
  for (int k = 0; k < 62; ++k) row += ",0";
  return row + "," + keys + ",,";
}

// Gives the reason a file is refused, or "read" when it is accepted, so that one string comparison
// covers both outcomes. Errors of another type pass through and fail the calling test.
std::string ErrorOf(const std::string& bytes, int threads = 1) {
  try {
    ReadHistoryFile(bytes, threads);
  } catch (const RunError& error) {
    // Each refusal has to carry the same error number; only the reason tells them apart.
    EXPECT_EQ(error.number(), kBadFileMode);
    return error.reason();
  }
  return "read";
}

TEST(HistoryFile, RowsGoOutAndComeBackAsTheyWere) {
  // Two lines before the first record make a head, and "Downloaded" after the last record makes a
  // tail. The second record's date is the eight characters 8, 3?"94, which is no date and holds
  // both a comma and a quote, so its field needs quoting and escaping.
  const std::string log =
      "Call 1 for the Day.\r\nConnect at 2400 baud on Node 1\r\nA logged off at 08-26-94 13:05."
      "\r\nX logged off at\"8, 3?\"94 09:15.\r\nDownloaded\r\n";
  History history;
  history.Merge(testing::LineByLine(log).days, log);
  const std::string bytes = HistoryFileBytes(history);
  const std::string first = KeyText(KeyOfRecord("A logged off at 08-26-94 13:05."));
  // The lines before the first record (the head), then the calls.
  EXPECT_TRUE(bytes.starts_with(kHeader + "\n1994-08-26," + first + ",0,")) << bytes;
  // The head's row ends in first_record followed by three empty fields: last_record and both
  // times. The row of the day's calls comes right after it with the same date and source, so only
  // the kind of row tells the two apart.
  EXPECT_NE(bytes.find("," + first + ",,,\n1994-08-26," + first + ",1,"), std::string::npos)
      << bytes;
  EXPECT_TRUE(bytes.find("," + first + "," + first + ",13:05,13:05\n") != std::string::npos)
      << bytes;
  // A name that holds a quote and a comma is quoted, its quotes doubled; each line ends in LF.
  EXPECT_NE(bytes.find("\n\"not a date: 8, 3?\"\"94\","), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(ReadHistoryFile(bytes).rows(), history.rows());
  // As a spreadsheet may save it again: CR LF, and a byte-order mark.
  std::string saved = "\xEF\xBB\xBF" + bytes;
  // The step of 2 passes both the inserted CR and the LF it pushed along. A step of 1 would find
  // the same LF again and never end.
  for (std::size_t at = 0; (at = saved.find('\n', at)) != std::string::npos; at += 2) {
    saved.insert(at, "\r");
  }
  EXPECT_EQ(ReadHistoryFile(saved).rows(), history.rows());
}

// Version 2.1 wrote no keys: its rows are of logs known by their first bytes.
TEST(HistoryFile, TheEarlierVersionsFileIsRead) {
  // The source here is a byte count and a hash, not a record's key, and the row has 65 fields to
  // match kOldHeader.
  std::string old = "1994-08-26,21:0123456789abcdef,1";
  for (int k = 0; k < 62; ++k) old += ",0";
  const History history = ReadHistoryFile(kOldHeader + "\n" + old + "\n");
  ASSERT_EQ(history.rows().size(), 1u);
  EXPECT_TRUE(history.rows()[0].IsMarked());
  EXPECT_EQ(history.rows()[0].source.mark.bytes, 21u);
  // Writing upgrades the row to the new format: the old fields are unchanged and the four new ones
  // are left empty, as no keys or times are known for it.
  EXPECT_TRUE(HistoryFileBytes(history).ends_with("\n" + old + ",,,,\n"));
}

TEST(HistoryFile, WhatIsNoHistoryOfThisVersionIsRefusedWithItsRow) {
  // A valid row, which the cases below cut short, extend or repeat. Row numbers in the reasons
  // count the header as row 1. Cut to 60 bytes, it keeps date, source and calls, 15 zeros and the
  // empty field after the last comma: 19 fields. The largest count, 9007199254740991, is 2^53 - 1,
  // up to which a double holds every whole number exactly. The repeated row has another between
  // its two copies, so comparing neighbours in the file would not find it.
  const std::string row = Row("1994-08-26");
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"empty", "", "it is empty, where a history holds at least its header"},
      {"not ours", "name,calls\nBob,3\n",
       "row 1: it is not a history of quorlen: its header names other columns"},
      {"a later format", kHeader + ",hour_24\n" + row + ",0\n",
       "row 1: it was written by a later version of quorlen: its header names 1 columns more"},
      {"a row cut short", kHeader + "\n" + row + "\n" + row.substr(0, 60) + "\n",
       "row 3: it holds 19 fields where the header names 69"},
      {"a count that is none", kHeader + "\n" + Row("1994-08-26", kLog, "-1") + "\n",
       "row 2: its calls is no whole number: \"-1\""},
      {"a count too large", kHeader + "\n" + Row("1994-08-26", kLog, "9007199254740992") + "\n",
       "row 2: its calls is larger than a count may be (9007199254740991): \"9007199254740992\""},
      {"a count past 64 bits",
       kHeader + "\n" + Row("1994-08-26", kLog, "99999999999999999999") + "\n",
       "row 2: its calls is larger than a count may be (9007199254740991): "
       "\"99999999999999999999\""},
      {"a long field, quoted in part", kHeader + "\n" + Row(std::string(10000, '9')) + "\n",
       "row 2: its date is none: \"9999999999999999999999999999999999999999\"... (10000 bytes)"},
      {"a date that is none", kHeader + "\n" + Row("1994-02-30") + "\n",
       "row 2: its date is none: \"1994-02-30\""},
      {"a source that is none", kHeader + "\n" + Row("1994-08-26", "CALLER.LOG") + "\n",
       "row 2: its source is no log's mark: \"CALLER.LOG\""},
      {"a key that is none", kHeader + "\n" + Row("1994-08-26", kLog, "1", "x," + kLog) + "\n",
       "row 2: its first_record is no record's key: \"x\""},
      {"keys of a log without records",
       kHeader + "\n" + Row("1994-08-26", "21:" + kLog, "1") + "\n",
       "row 2: it names records, where its source is a log without any"},
      {"a log's row without a record", kHeader + "\n" + Row("1994-08-26", kLog, "0", ",") + "\n",
       "row 2: it names no record, where its source is a log's first record"},
      {"a head that counts calls", kHeader + "\n" + Row("1994-08-26", kLog, "1", kLog + ",") + "\n",
       "row 2: it counts calls, where it names no last_record"},
      {"a tail that counts calls", kHeader + "\n" + Row("1994-08-26", kLog, "1", "," + kLog) + "\n",
       "row 2: it counts calls, where it names no first_record"},
      {"a row twice", kHeader + "\n" + row + "\n" + Row("1994-08-27") + "\n" + row + "\n",
       "row 4: its date, source, first record and kind stand in a row before"},
      {"a quote never closed", kHeader + "\n\"1994-08-26,\n",
       "row 2: a quoted field is never closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.bytes), c.reason);
  }
}

// A spreadsheet sorted it newest first: read in n log n, as it would be in order.
TEST(HistoryFile, RowsInAnyOrderAreReadAtOnce) {
  // Rows are written from the last to the first, the worst order for a reader that inserts each
  // row into a sorted list. Eight rows share each date and source and differ only in their keys,
  // so none is a duplicate. The 25000 days end in 2048, within the dates a history accepts.
  std::string bytes = kHeader + "\n";
  constexpr int kRows = 200000;
  for (int row = kRows; row-- > 0;) {
    const std::string key = KeyText(static_cast<RecordKey>(row));
    bytes += Row(DateOfDayNumber(DayNumber("1980-01-01") + row / 8), kLog, "1", key + "," + key);
    bytes += "\n";
  }
  // Read once through ErrorOf first, so that a refusal shows its reason in the failure.
  ASSERT_EQ(ErrorOf(bytes), "read");
  const History history = ReadHistoryFile(bytes);
  ASSERT_EQ(history.rows().size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(history.rows().front().date, "1980-01-01");
  // Only the dates are compared; the order of the eight rows within a date is not checked here.
  EXPECT_TRUE(
      std::is_sorted(history.rows().begin(), history.rows().end(),
                     [](const HistoryRow& a, const HistoryRow& b) { return a.date < b.date; }));
}

// A long history is read in parts on threads: the same rows, and the same first refusal, as a
// reading in turn, wherever the parts are cut and whatever row is damaged.
TEST(HistoryFile, ALongHistoryReadInPartsIsTheHistoryReadInTurn) {
  constexpr int kRows = 8000;  // about 1.4 MB: parts on up to 5 threads
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    // Multiplying by an odd number modulo 2^64 maps different rows to different keys, so the keys
    // are scattered but never collide.
    const std::string key = KeyText(static_cast<RecordKey>(row) * 0x9E3779B97F4A7C15);
    rows.push_back(Row(DateOfDayNumber(DayNumber("1980-01-01") + row), kLog, "1", key + "," + key));
  }
  // The line end goes before each row, not after it, which leaves the end of the last row to
  // `end`. An empty `end` gives a file whose last row has no line end.
  const auto file = [&](const std::vector<std::string>& lines, const char* end = "\n") {
    std::string bytes = kHeader;
    for (const std::string& line : lines) bytes += "\n" + line;
    return bytes + end;
  };
  const std::string whole = file(rows);
  // The reading on one thread is the reference for all the others.
  const History in_turn = ReadHistoryFile(whole, 1);
  ASSERT_EQ(in_turn.rows().size(), static_cast<std::size_t>(kRows));
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(ReadHistoryFile(whole, threads).rows(), in_turn.rows());
    EXPECT_EQ(ReadHistoryFile(file(rows, ""), threads).rows(), in_turn.rows());
    std::vector<std::string> damaged = rows;
    // Index k in `rows` is row k + 2 of the file, as the header is row 1 and indexes start at 0.
    // Index 7998 is thus row 8000, close to the end, where a part read on its own must still know
    // how many rows came before it.
    damaged[kRows - 2] = Row("1994-02-30");
    EXPECT_EQ(ErrorOf(file(damaged), threads),
              "row " + std::to_string(kRows) + ": its date is none: \"1994-02-30\"");
    // The damage near the end stays in place, so the file now has two bad rows, 2668 and 8000. The
    // earlier one must be reported, even if another thread meets the later one first.
    damaged[kRows / 3] = rows[kRows / 3].substr(0, 60);
    EXPECT_EQ(
        ErrorOf(file(damaged), threads),
        "row " + std::to_string(kRows / 3 + 2) + ": it holds 19 fields where the header names 69");
    // Starts again from whole rows, since either earlier damage would otherwise be open to being
    // refused in place of the duplicate. The copy at index 4000 repeats its neighbour at 3999,
    // near the middle of the file, where the two may fall into different parts; the later one, row
    // 4002, is the one to be named.
    damaged = rows;
    damaged[kRows / 2] = rows[kRows / 2 - 1];
    EXPECT_EQ(ErrorOf(file(damaged), threads),
              "row " + std::to_string(kRows / 2 + 2) +
                  ": its date, source, first record and kind stand in a row before");
  }
}

}  // namespace
}  // namespace quorlen
