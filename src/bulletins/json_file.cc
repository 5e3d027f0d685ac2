#include "bulletins/json_file.h"

#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The JSON file's own version: raised when a name changes or goes, not when one is added.
constexpr int kFormat = 1;

std::string Member(std::string_view name, const std::string& value, bool last = false) {
  return "  \"" + std::string(name) + "\": " + value + (last ? "" : ",");
}

}  // namespace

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
  for (const CounterRow& row : kCounters) {
    lines.push_back(
        "  " + Member(row.name, WholeNumber(stats[row.counter]), row.counter + 1 == kCounterCount));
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
