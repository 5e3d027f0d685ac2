#include "bulletins/json_file.h"

#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The JSON file's own version: raised when a name changes or goes, not when one is added.
constexpr int kFormat = 1;

std::string Member(std::string_view name, const std::string& value, bool last = false) {
  return "  \"" + std::string(name) + "\": " + value + (last ? "" : ",");
}

// A record's date in ISO 8601, or null where it is no calendar date.
std::string IsoOrNull(std::string_view shown) {
  const std::string iso = IsoDate(shown);
  return iso.empty() ? "null" : "\"" + iso + "\"";
}

template <typename Counts>
std::string List(const Counts& counts) {
  std::string list = "[";
  for (const auto count : counts) (list += list.size() > 1 ? ", " : "") += std::to_string(count);
  return list + "]";
}

// A day on one line: its date, its calls, its counters and its calls by hour.
std::string DayObject(const HistoryDay& day, bool last) {
  std::string object = "    {\"date\": " + JsonString(day.date) + ", \"calls\": ";
  object.reserve(1536);
  object += std::to_string(day.tally.calls);
  const char* before = ", \"counters\": {\"";
  for (const CounterRow& row : kCounters) {
    ((object += before) += row.name) += "\": ";
    object += std::to_string(day.tally.counters[row.counter]);
    before = ", \"";
  }
  (object += "}, \"calls_by_hour\": ") += List(day.tally.hours);
  object += last ? "}" : "},";
  return object;
}

// Where single precision stops counting, as the bulletins' counts do; the days count on.
constexpr float kCountLimit = 16777216.0f;

// The names of the counts that stopped at their limit, as a JSON list.
std::string CountsAtTheirLimit(const CallStats& stats) {
  std::vector<std::string> names;
  for (const CounterRow& row : kCounters) {
    if (stats[row.counter] >= kCountLimit) names.emplace_back(row.name);
  }
  for (int hour = 0; hour < 24; ++hour) {
    if (stats.hour_calls[hour] >= kCountLimit) {
      names.push_back("calls_by_hour[" + std::to_string(hour) + "]");
    }
  }
  std::string list = "[";
  for (const std::string& name : names) (list += list.size() > 1 ? ", " : "") += JsonString(name);
  return list + "]";
}

}  // namespace

std::vector<std::string> JsonFileLines(const BulletinInputs& inputs, const CallStats& stats,
                                       const std::vector<HistoryDay>& days,
                                       std::string_view made_at) {
  const float total = inputs.fields.total_calls;
  std::vector<std::string> lines = {
      "{",
      Member("format", std::to_string(kFormat)),
      Member("program", "\"quorlen\""),
      Member("version", "\"" QUORLEN_VERSION "\""),
      Member("made_at", "\"" + std::string(made_at) + "\""),
      Member("board", JsonString(inputs.title_name)),
      Member("nodes", std::to_string(inputs.node_count)),
      Member("first_record_date", JsonString(inputs.start_date)),
      Member("last_record_date", JsonString(inputs.end_date)),
      Member("first_record_iso_date", IsoOrNull(inputs.start_date)),
      Member("last_record_iso_date", IsoOrNull(inputs.end_date)),
      Member("total_calls", WholeNumber(total)),
      Member("calls_per_day",
             inputs.fields.has_days ? ShortestDecimal(inputs.fields.per_day) : "null"),
      Member("calls_per_hour",
             inputs.fields.has_days ? ShortestDecimal(inputs.fields.per_hour) : "null"),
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
  lines.push_back(Member("calls_by_hour", "[" + hours + "]"));
  lines.push_back(Member("counts_at_their_limit", CountsAtTheirLimit(stats)));
  // The two counts of calls differ, and a reader of the file should not have to guess why.
  lines.insert(lines.end(),
               {
                   "  \"notes\": {",
                   "    \"total_calls\": \"the connections: the lines that hold a connect "
                   "rate from 1200 to 57600 baud, as the bulletins count them; local logons are "
                   "not among them\",",
                   "    \"calls_by_hour\": \"the records: the lines that hold \\\"logged off "
                   "at\\\", each in the hour it shows; a log need not hold as many records as "
                   "connections\",",
                   "    \"counts_at_their_limit\": \"the counts above that stopped at 16777216, "
                   "as the bulletins' single-precision counts do; the days count on\",",
                   "    \"days\": \"a day's calls are its records, as calls_by_hour counts "
                   "them; every other line counts in the day of the call it is part of\"" +
                       std::string(inputs.fields.has_days ? "" : ","),
               });
  if (!inputs.fields.has_days) {
    lines.push_back(
        "    \"bulletins\": \"not made by this run: the log holds no day's first call (\\\"Call "
        "1 for the Day.\\\"), so there are no days to divide by; calls_per_day and "
        "calls_per_hour are null\"");
  }
  lines.push_back("  },");
  lines.push_back("  \"days\": [");
  for (std::size_t day = 0; day < days.size(); ++day) {
    lines.push_back(DayObject(days[day], day + 1 == days.size()));
  }
  lines.push_back("  ]");
  lines.push_back("}");
  return lines;
}

}  // namespace quorlen
