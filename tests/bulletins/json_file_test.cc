// The JSON file's members and their bytes: its names are a promise to the scripts that read it.
#include "bulletins/json_file.h"

#include <gtest/gtest.h>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

TEST(JsonFile, EveryFigureByItsStableName) {
  BulletinInputs in = testing::SampleInputs(3);
  in.title_name = "Q \"BBS\" \\ \x81";  // a quote, a backslash and a code-page-437 letter
  CallStats stats;
  stats.counters[kBaud2400] = 3;
  stats.counters[kBaud12000] = 2;
  stats.counters[kNode1Calls] = 5;
  stats.counters[kDaysLogged] = 2;
  stats.counters[kRipCalls] = 16777216;
  stats.hour_calls[0] = 1;
  stats.hour_calls[13] = 4;
  in.fields.total_calls = 5;
  in.fields.per_day = 2.5f;
  in.fields.per_hour = 5.0f / 48;
  in.fields.has_days = true;
  // Two days: one a calendar date, one a name that is none.
  std::vector<HistoryDay> days(2);
  days[0].date = "1994-08-26";
  days[0].tally.calls = 4;
  days[0].tally.counters[kBaud2400] = 3;
  days[0].tally.counters[kRipCalls] = 16777216;
  days[0].tally.hours[13] = 4;
  days[1].date = "not a date: 08-3?-94";
  days[1].tally.calls = 1;
  days[1].tally.hours[0] = 1;
  std::string json;
  for (const std::string& line : JsonFileLines(in, stats, days, "2026-12-25T04:05:00Z"))
    json += line + "\n";
  EXPECT_EQ(
      json,
      "{\n"
      "  \"format\": 1,\n"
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
      "  \"counters\": {\n"
      "    \"local_logons\": 0,\n"
      "    \"baud_1200\": 0,\n"
      "    \"baud_2400\": 3,\n"
      "    \"baud_4800\": 0,\n"
      "    \"baud_9600\": 0,\n"
      "    \"baud_12000\": 2,\n"
      "    \"baud_14400\": 0,\n"
      "    \"baud_16800\": 0,\n"
      "    \"baud_19200\": 0,\n"
      "    \"baud_21600\": 0,\n"
      "    \"baud_24000\": 0,\n"
      "    \"baud_26400\": 0,\n"
      "    \"baud_28800\": 0,\n"
      "    \"baud_38400\": 0,\n"
      "    \"baud_57600\": 0,\n"
      "    \"time_limit_exceeded\": 0,\n"
      "    \"files_downloaded\": 0,\n"
      "    \"messages_entered\": 0,\n"
      "    \"doors_executed\": 0,\n"
      "    \"new_users\": 0,\n"
      "    \"bulletins_read\": 0,\n"
      "    \"sysop_paged\": 0,\n"
      "    \"dropped_carriers\": 0,\n"
      "    \"files_uploaded\": 0,\n"
      "    \"incorrect_passwords\": 0,\n"
      "    \"keyboard_timeouts\": 0,\n"
      "    \"node_1_calls\": 5,\n"
      "    \"node_2_calls\": 0,\n"
      "    \"node_3_calls\": 0,\n"
      "    \"node_4_calls\": 0,\n"
      "    \"node_5_calls\": 0,\n"
      "    \"locked_out_calls\": 0,\n"
      "    \"door_bulletins_read\": 0,\n"
      "    \"bad_uploads\": 0,\n"
      "    \"days_logged\": 2,\n"
      "    \"ascii_calls\": 0,\n"
      "    \"ansi_calls\": 0,\n"
      "    \"ripscrip_calls\": 16777216\n"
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
      "    \"days\": \"a day's calls are its records, as calls_by_hour counts them; every "
      "other line counts in the day of the call it is part of\"\n"
      "  },\n"
      "  \"days\": [\n"
      "    {\"date\": \"1994-08-26\", \"calls\": 4, \"counters\": {\"local_logons\": 0, "
      "\"baud_1200\": 0, \"baud_2400\": 3, \"baud_4800\": 0, \"baud_9600\": 0, \"baud_12000\": 0, "
      "\"baud_14400\": 0, \"baud_16800\": 0, \"baud_19200\": 0, \"baud_21600\": 0, "
      "\"baud_24000\": 0, \"baud_26400\": 0, \"baud_28800\": 0, \"baud_38400\": 0, "
      "\"baud_57600\": 0, \"time_limit_exceeded\": 0, \"files_downloaded\": 0, "
      "\"messages_entered\": 0, \"doors_executed\": 0, \"new_users\": 0, \"bulletins_read\": 0, "
      "\"sysop_paged\": 0, \"dropped_carriers\": 0, \"files_uploaded\": 0, "
      "\"incorrect_passwords\": 0, \"keyboard_timeouts\": 0, \"node_1_calls\": 0, "
      "\"node_2_calls\": 0, \"node_3_calls\": 0, \"node_4_calls\": 0, \"node_5_calls\": 0, "
      "\"locked_out_calls\": 0, \"door_bulletins_read\": 0, \"bad_uploads\": 0, \"days_logged\": "
      "0, \"ascii_calls\": 0, \"ansi_calls\": 0, \"ripscrip_calls\": 16777216}, \"calls_by_hour\": "
      "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},\n"
      "    {\"date\": \"not a date: 08-3?-94\", \"calls\": 1, \"counters\": {\"local_logons\": "
      "0, \"baud_1200\": 0, \"baud_2400\": 0, \"baud_4800\": 0, \"baud_9600\": 0, "
      "\"baud_12000\": 0, \"baud_14400\": 0, \"baud_16800\": 0, \"baud_19200\": 0, "
      "\"baud_21600\": 0, \"baud_24000\": 0, \"baud_26400\": 0, \"baud_28800\": 0, "
      "\"baud_38400\": 0, \"baud_57600\": 0, \"time_limit_exceeded\": 0, \"files_downloaded\": "
      "0, \"messages_entered\": 0, \"doors_executed\": 0, \"new_users\": 0, \"bulletins_read\": "
      "0, \"sysop_paged\": 0, \"dropped_carriers\": 0, \"files_uploaded\": 0, "
      "\"incorrect_passwords\": 0, \"keyboard_timeouts\": 0, \"node_1_calls\": 0, "
      "\"node_2_calls\": 0, \"node_3_calls\": 0, \"node_4_calls\": 0, \"node_5_calls\": 0, "
      "\"locked_out_calls\": 0, \"door_bulletins_read\": 0, \"bad_uploads\": 0, \"days_logged\": "
      "0, \"ascii_calls\": 0, \"ansi_calls\": 0, \"ripscrip_calls\": 0}, \"calls_by_hour\": [1, "
      "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}\n"
      "  ]\n"
      "}\n");
}

// A night whose log holds no day's first call made no bulletin: no calls per day, and a note why.
TEST(JsonFile, NightWithoutADayHasNoCallsPerDay) {
  BulletinInputs in = testing::SampleInputs(3);
  in.fields.has_days = false;
  std::string json;
  for (const std::string& line : JsonFileLines(in, CallStats(), {}, "2026-12-25T04:05:00Z")) {
    json += line + "\n";
  }
  EXPECT_NE(json.find("  \"calls_per_day\": null,\n  \"calls_per_hour\": null,\n"),
            std::string::npos);
  EXPECT_NE(json.find("other line counts in the day of the call it is part of\",\n    "
                      "\"bulletins\": \"not made by this run: the log holds no day's first call "
                      "(\\\"Call 1 for the Day.\\\"), so there are no days to divide by; "
                      "calls_per_day and calls_per_hour are null\"\n  },\n"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace quorlen
