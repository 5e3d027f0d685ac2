#include "bulletins/json_file.h"

#include <array>

#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The JSON file's own version: raised when a name changes or goes, not when one is added.
constexpr int kFormat = 1;

constexpr std::array<std::string_view, kCounterCount> kCounterNames = {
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

std::string Member(std::string_view name, const std::string& value, bool last = false) {
  return "  \"" + std::string(name) + "\": " + value + (last ? "" : ",");
}

}  // namespace

std::string_view CounterName(Counter counter) { return kCounterNames[counter]; }

std::vector<std::string> JsonFileLines(const BulletinInputs& inputs, const CallStats& stats) {
  const float total = inputs.fields.total_calls;
  std::vector<std::string> lines = {
      "{",
      Member("format", std::to_string(kFormat)),
      Member("program", "\"quorlen\""),
      Member("version", "\"" QUORLEN_VERSION "\""),
      Member("board", JsonString(inputs.title_name)),
      Member("nodes", std::to_string(inputs.node_count)),
      Member("first_record_date", JsonString(inputs.start_date)),
      Member("last_record_date", JsonString(inputs.end_date)),
      Member("total_calls", WholeNumber(total)),
      Member("calls_per_day", ShortestDecimal(inputs.fields.per_day)),
      Member("calls_per_hour", ShortestDecimal(inputs.fields.per_hour)),
      "  \"counters\": {",
  };
  for (int counter = 0; counter < kCounterCount; ++counter) {
    lines.push_back("  " + Member(kCounterNames[counter], WholeNumber(stats.counters[counter]),
                                  counter + 1 == kCounterCount));
  }
  lines.push_back("  },");
  std::string hours;
  for (int hour = 0; hour < 24; ++hour) {
    hours += (hour == 0 ? "" : ", ") + WholeNumber(stats.hour_calls[hour]);
  }
  lines.push_back(Member("calls_by_hour", "[" + hours + "]", true));
  lines.push_back("}");
  return lines;
}

}  // namespace quorlen
