#include "bulletins/json_file.h"

#include <iterator>

#include "analysis/history_periods.h"
#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The JSON file's own version: raised when a name changes or goes, not when one is added. 2: the
// days as rows of the columns that "day_columns" names.
constexpr int kFormat = 2;

// The value goes in as it stands, so a string must come with its quotes and escapes. Only the
// member that ends its object passes `last`, as JSON allows no trailing comma.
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
  // A size above 1 means that something follows the bracket: 3, 0 and 5 become [3, 0, 5], and no
  // counts at all give [].
  for (const auto count : counts) (list += list.size() > 1 ? ", " : "") += std::to_string(count);
  return list + "]";
}

// The columns of a day's row, named once: its date, its calls, its counters and its calls by hour.
std::string DayColumns() {
  std::string columns = "[\"date\"";
  for (const std::string& name : TallyColumns()) columns += ", \"" + name + "\"";
  return columns + "]";
}

// A day on one line, as a row of those columns.
std::string DayRow(const HistoryDay& day, bool last) {
  std::string row;
  row.reserve(256);
  (row += "    [") += JsonString(day.date);
  AppendTallyCounts(row, day.tally);
  row += last ? "]" : "],";
  return row;
}

// The counters by their names, on one line.
std::string CounterObject(const DayTally& tally) {
  std::string object = "{";
  for (const CounterRow& row : kCounters) {
    object += (object.size() > 1 ? ", \"" : "\"") + std::string(row.name) +
              "\": " + std::to_string(tally.counters[row.counter]);
  }
  return object + "}";
}

std::string DateOrNull(const std::string& date) {
  return date.empty() ? "null" : "\"" + date + "\"";
}

// A period of the history on one line: its days as far as the history goes, and their sums.
std::string PeriodMember(const ShownPeriod& shown, const std::vector<HistoryDay>& days, bool last) {
  const PeriodTotals period = TotalsOver(days, shown.days);
  return "    \"" + std::string(shown.name) + "\": {\"from\": " + DateOrNull(period.from_date) +
         ", \"to\": " + DateOrNull(period.to_date) +
         ", \"days_asked\": " + (shown.days ? std::to_string(*shown.days) : "null") +
         ", \"days_covered\": " + std::to_string(period.DaysCovered()) +
         ", \"cut_short\": " + (period.cut_short ? "true" : "false") +
         ", \"dates\": " + std::to_string(period.dates) +
         ", \"calls\": " + std::to_string(period.tally.calls) +
         ", \"counters\": " + CounterObject(period.tally) +
         ", \"calls_by_hour\": " + List(period.tally.hours) + (last ? "}" : "},");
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
                   "    \"log\": \"the members above the notes are this run's log alone, as its "
                   "bulletins are; periods, busiest_day and days are the history's\",",
                   "    \"periods\": \"the history's calendar days, the last ones up to its last "
                   "day, as far as the history goes (cut_short where it began later), with their "
                   "sums: calls are records, as in the days\",",
                   "    \"days\": \"a row for each date, of the columns that day_columns "
                   "names; a day's calls are its records, as calls_by_hour counts them; every "
                   "other line counts in the day of the call it is part of\"" +
                       std::string(inputs.fields.has_days ? "" : ","),
               });
  if (!inputs.fields.has_days) {
    lines.push_back(
        "    \"bulletins\": \"not made by this run: the log holds no day's first call (\\\"Call "
        "1 for the Day.\\\"), so there are no days to divide by; calls_per_day and "
        "calls_per_hour are null\"");
  }
  lines.push_back("  },");
  lines.push_back("  \"periods\": {");
  std::vector<HistoryDay> kept;
  const std::vector<HistoryDay>& up_to_the_log = DaysUpTo(days, IsoDate(inputs.end_date), kept);
  for (const ShownPeriod& shown : kShownPeriods) {
    lines.push_back(PeriodMember(shown, up_to_the_log, &shown == std::end(kShownPeriods) - 1));
  }
  lines.push_back("  },");
  const HistoryDay* busiest = BusiestDay(up_to_the_log);
  lines.push_back(Member("busiest_day", busiest == nullptr
                                            ? "null"
                                            : "{\"date\": \"" + busiest->date + "\", \"calls\": " +
                                                  std::to_string(busiest->tally.calls) + "}"));
  lines.push_back(Member("day_columns", DayColumns()));
  lines.push_back("  \"days\": [");
  for (std::size_t day = 0; day < days.size(); ++day) {
    lines.push_back(DayRow(days[day], day + 1 == days.size()));
  }
  lines.push_back("  ]");
  lines.push_back("}");
  return lines;
}

}  // namespace quorlen
