// The JSON file's members and their bytes: its names are a promise to the scripts that read it.
#include "bulletins/json_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

// The counters' names, the promise the file makes to scripts, each written here once.
const char* const kNames[] = {
    "local_logons",        "baud_1200",         "baud_2400",        "baud_4800",
    "baud_9600",           "baud_12000",        "baud_14400",       "baud_16800",
    "baud_19200",          "baud_21600",        "baud_24000",       "baud_26400",
    "baud_28800",          "baud_38400",        "baud_57600",       "time_limit_exceeded",
    "files_downloaded",    "messages_entered",  "doors_executed",   "new_users",
    "bulletins_read",      "sysop_paged",       "dropped_carriers", "files_uploaded",
    "incorrect_passwords", "keyboard_timeouts", "node_1_calls",     "node_2_calls",
    "node_3_calls",        "node_4_calls",      "node_5_calls",     "locked_out_calls",
    "door_bulletins_read", "bad_uploads",       "days_logged",      "ascii_calls",
    "ansi_calls",          "ripscrip_calls",
};

// Every name with its count: 0 but where `counts` gives one; as separate lines of the file, or
// on one line as in a period.
std::string Counters(const std::map<std::string, std::string>& counts, bool on_one_line) {
  // The text grows as one string, and its being empty is what marks the first name, which needs no
  // separator before it.
  std::string text;
  for (const char* name : kNames) {
    // A key in `counts` that is not in kNames is never looked up: a misspelt name leaves a 0 in
    // the expected text, and raises no error here.
    const auto count = counts.find(name);
    const std::string value = count == counts.end() ? "0" : count->second;
    if (on_one_line) {
      // The opening brace goes in with the first name, as {"local_logons": 0, and each later name
      // brings its own comma.
      text += (text.empty() ? "{\"" : ", \"") + std::string(name) + "\": " + value;
    } else {
      // The comma stands before each name but the first, so the last counter has none after it, as
      // JSON requires.
      text += (text.empty() ? "" : ",\n") + std::string("    \"") + name + "\": " + value;
    }
  }
  // The one-line form closes its own brace; the other leaves both braces to the caller, which
  // writes them at the indent of its member.
  return on_one_line ? text + "}" : text + "\n";
}

// Builds one input that reaches every member, then compares the whole file byte for byte, so a
// change of order, spacing or wording in any member or note fails here. The run's own figures come
// from `stats` and `in.fields`, the periods' and days' from `days`.
TEST(JsonFile, EveryFigureByItsStableName) {
  // The record dates expected below are not set in this test: they come from the sample.
  BulletinInputs in = testing::SampleInputs(3);
  // The quote and the backslash must come out escaped, and the byte 0x81 as the UTF-8 pair C3 BC.
  in.title_name = "Q \"BBS\" \\ \x81";  // a quote, a backslash and a code-page-437 letter
  CallStats stats;
  stats.counters[kBaud2400] = 3;
  stats.counters[kBaud12000] = 2;
  stats.counters[kNode1Calls] = 5;
  stats.counters[kDaysLogged] = 2;
  // 16777216 is 2 to the 24th, where a single-precision count stops: adding 1 gives the same
  // number again. At that value the counter must also be named in counts_at_their_limit.
  stats.counters[kRipCalls] = 16777216;
  stats.hour_calls[0] = 1;
  stats.hour_calls[13] = 4;
  in.fields.total_calls = 5;
  in.fields.per_day = 2.5f;
  // Five calls in two days of 24 hours: 5 / 48 is 0.1041666..., and the nearest float, written
  // with nine digits, reads 0.104166664.
  in.fields.per_hour = 5.0f / 48;
  in.fields.has_days = true;
  // Two days: one a calendar date, one a name that is none.
  std::vector<HistoryDay> days(2);
  days[0].date = "1994-08-26";
  // The calls of a day and its hours are set to agree: 4 at hour 13 here and 1 at hour 0 in the
  // other day, together the 5 calls of all_time.
  days[0].tally.calls = 4;
  days[0].tally.counters[kBaud2400] = 3;
  days[0].tally.counters[kRipCalls] = 16777216;
  days[0].tally.hours[13] = 4;
  days[1].date = "not a date: 08-3?-94";
  days[1].tally.calls = 1;
  days[1].tally.hours[0] = 1;
  std::string json;
  // The lines come without their ends, so each gets one here before the comparison.
  for (const std::string& line : JsonFileLines(in, stats, days, "2026-12-25T04:05:00Z"))
    json += line + "\n";
  // The day that is no date has no counters set, so this one text serves the dated day's periods
  // and all_time alike. baud_12000 is 2 in `stats` but 0 here, which shows that periods do not
  // take the run's counts.
  const std::string day_counters =
      Counters({{"baud_2400", "3"}, {"ripscrip_calls", "16777216"}}, true);
  const std::string hour_13 =
      "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
  // The one dated day is each period's: the three of days are cut short, as the history began
  // on that day; all of it holds the day that is no date too.
  std::string periods;
  for (const char* name : {"last_7_days", "last_30_days", "last_365_days"}) {
    // The number between "last_" (five characters) and "_days": in last_30_days the find gives 7,
    // and 7 - 5 leaves the two characters "30".
    const std::string asked = std::string(name).substr(5, std::string(name).find("_days") - 5);
    periods += "    \"" + std::string(name) +
               "\": {\"from\": \"1994-08-26\", \"to\": \"1994-08-26\", \"days_asked\": " + asked +
               ", \"days_covered\": 1, \"cut_short\": true, \"dates\": 1, \"calls\": 4, "
               "\"counters\": " +
               day_counters + ", \"calls_by_hour\": " + hour_13 + "},\n";
  }
  // The undated row adds its call and its hour, making 5 calls with one at hour 0, but no date:
  // `dates` and `days_covered` stay 1. With no number of days asked for, days_asked is null and
  // nothing is cut short.
  periods +=
      "    \"all_time\": {\"from\": \"1994-08-26\", \"to\": \"1994-08-26\", \"days_asked\": "
      "null, \"days_covered\": 1, \"cut_short\": false, \"dates\": 1, \"calls\": 5, "
      "\"counters\": " +
      day_counters +
      ", \"calls_by_hour\": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, "
      "0, 0, 0]}\n";
  // The bracket stays open here; the expected text closes it. Date, calls, 38 counters and 24
  // hours make 64 columns, and each row must hold as many values in the same order.
  std::string columns = "[\"date\", \"calls\"";
  for (const char* name : kNames) columns += ", \"" + std::string(name) + "\"";
  for (const char* hour : {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11",
                           "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"})
    columns += ", \"hour_" + std::string(hour) + "\"";
  // The date, the calls, the 38 counters (baud_2400 the third, ripscrip_calls the last), the 24
  // hours.
  const std::string zeros_after_2400 =
      ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  EXPECT_EQ(
      json,
      "{\n"
      "  \"format\": 2,\n"
      "  \"program\": \"quorlen\",\n"
      "  \"version\": \"2.1\",\n"
      "  \"made_at\": \"2026-12-25T04:05:00Z\",\n"
      "  \"board\": \"Q \\\"BBS\\\" \\\\ \xC3\xBC\",\n"
      "  \"nodes\": 3,\n"
      "  \"first_record_date\": \"08-01-94\",\n"
      "  \"last_record_date\": \"08-26-94\",\n"
      "  \"first_record_iso_date\": \"1994-08-01\",\n"
      "  \"last_record_iso_date\": \"1994-08-26\",\n"
      "  \"total_calls\": 5,\n"
      "  \"calls_per_day\": 2.5,\n"
      "  \"calls_per_hour\": 0.104166664,\n"
      "  \"counters\": {\n" +
          Counters({{"baud_2400", "3"},
                    {"baud_12000", "2"},
                    {"node_1_calls", "5"},
                    {"days_logged", "2"},
                    {"ripscrip_calls", "16777216"}},
                   false) +
          "  },\n"
          "  \"calls_by_hour\": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, "
          "0, 0],\n"
          "  \"counts_at_their_limit\": [\"ripscrip_calls\"],\n"
          "  \"notes\": {\n"
          "    \"total_calls\": \"the connections: the lines that hold a connect rate from 1200 to "
          "57600 baud, as the bulletins count them; local logons are not among them\",\n"
          "    \"calls_by_hour\": \"the records: the lines that hold \\\"logged off at\\\", "
          "each in the hour it shows; a log need not hold as many records as connections\",\n"
          "    \"counts_at_their_limit\": \"the counts above that stopped at 16777216, as the "
          "bulletins' single-precision counts do; the days count on\",\n"
          "    \"log\": \"the members above the notes are this run's log alone, as its bulletins "
          "are; periods, busiest_day and days are the history's\",\n"
          "    \"periods\": \"the history's calendar days, the last ones up to its last day, as "
          "far "
          "as the history goes (cut_short where it began later), with their sums: calls are "
          "records, as in the days\",\n"
          "    \"days\": \"a row for each date, of the columns that day_columns names; a day's "
          "calls are its records, as calls_by_hour counts them; every other line counts in the "
          "day of the call it is part of\"\n"
          "  },\n"
          "  \"periods\": {\n" +
          periods +
          "  },\n"
          "  \"busiest_day\": {\"date\": \"1994-08-26\", \"calls\": 4},\n"
          "  \"day_columns\": " +
          columns +
          "],\n"
          "  \"days\": [\n"
          "    [\"1994-08-26\",4,0,0,3" +
          zeros_after_2400 +
          ",16777216,0,0,0,0,0,0,0,0,0,0,0,0,0,4,"
          "0,0,0,0,0,0,0,0,0,0],\n"
          "    [\"not a date: 08-3?-94\",1,0,0,0" +
          zeros_after_2400 +
          ",0,1,0,0,0,0,0,0,0,0,0,0,0,"
          "0,0,0,0,0,0,0,0,0,0,0,0]\n"
          "  ]\n"
          "}\n");
}

// Thirty years of busy days stay small: the columns are named once, not in every day.
TEST(JsonFile, ThirtyYearsOfDaysStayUnderThreeMegabytes) {
  std::vector<HistoryDay> days;
  // The end is left out: 30 years of 365 days and the 7 leap days from 2000 to 2024 give the 10957
  // checked below.
  for (int number = DayNumber("1997-01-01"); number < DayNumber("2027-01-01"); ++number) {
    HistoryDay day{DateOfDayNumber(number), {}};
    day.tally.calls = 400 + static_cast<std::uint64_t>(number % 97);
    // The remainder keeps every counter from 100 to 999, so each takes three digits and a comma in
    // its row.
    for (std::size_t counter = 0; counter < kCounterCount; ++counter) {
      day.tally.counters[counter] =
          100 + (static_cast<std::uint64_t>(number) * (counter + 7)) % 900;
    }
    for (std::size_t hour = 0; hour < 24; ++hour) day.tally.hours[hour] = 10 + hour;
    days.push_back(day);
  }
  std::size_t bytes = 0;
  // With no counts of the run's own, nearly all the bytes are the days': some 250 a row, about 2.7
  // million in all against a limit of 3145728. Naming the 64 columns in each row would go far past
  // it.
  for (const std::string& line :
       JsonFileLines(testing::SampleInputs(3), CallStats(), days, "2026-12-25T04:05:00Z")) {
    // The 1 is for the line's end, which size() does not include.
    bytes += line.size() + 1;
  }
  EXPECT_EQ(days.size(), 10957u);
  EXPECT_LT(bytes, 3u << 20);
}

// A night whose log holds no day's first call made no bulletin: no calls per day, and a note why.
TEST(JsonFile, NightWithoutADayHasNoCallsPerDay) {
  BulletinInputs in = testing::SampleInputs(3);
  // This flag alone turns both averages to null, whatever figures the sample holds for them.
  in.fields.has_days = false;
  std::string json;
  for (const std::string& line : JsonFileLines(in, CallStats(), {}, "2026-12-25T04:05:00Z")) {
    json += line + "\n";
  }
  EXPECT_NE(json.find("  \"calls_per_day\": null,\n  \"calls_per_hour\": null,\n"),
            std::string::npos);
  // The search starts in the note on days and runs to the closing brace, so the bulletins note
  // must be the last one. The first test, whose log has days, expects no such note.
  EXPECT_NE(json.find("other line counts in the day of the call it is part of\",\n    "
                      "\"bulletins\": \"not made by this run: the log holds no day's first call "
                      "(\\\"Call 1 for the Day.\\\"), so there are no days to divide by; "
                      "calls_per_day and calls_per_hour are null\"\n  },\n"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace quorlen
