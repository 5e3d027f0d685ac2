#include "bulletins/html_page.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "base/text_cell.h"
#include "bulletins/ansi_screen.h"
#include "bulletins/screen_picture.h"
#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// Light or dark as the visitor's system is; dark on white when printed, where the terminal's
// picture keeps its black. The charts are boxes of the page's own text size, so that their
// labels stay apart and readable at any width.
constexpr std::string_view kStyleRules[] = {
    "body{background:var(--back);color:var(--text);font-family:sans-serif;line-height:1.4;"
    "max-width:50em;margin:0 auto;padding:1em}",
    "h1{margin:0 0 .25em}",
    ".screen{display:block;width:100%;max-width:749px;height:auto;margin:1em 0}",
    "table{border-collapse:collapse;margin:.5em 0 1.5em}",
    "th,td{border:1px solid var(--line);padding:2px 8px;text-align:left}",
    "td.n{text-align:right;font-variant-numeric:tabular-nums}",
    ".rows{width:100%}",
    ".rows td{width:100%;white-space:nowrap}",
    ".days th[scope=row]{white-space:nowrap}",
    ".bar{background:var(--bar);print-color-adjust:exact}",
    ".rows .bar{display:inline-block;height:.8em;margin-right:.4em;vertical-align:-.05em}",
    ".columns{margin:.5em 0 1.5em}",
    ".plot,.ticks{display:grid;grid-template-columns:repeat(var(--bars),minmax(0,1fr));"
    "margin-left:2.5em}",
    ".plot{grid-template-rows:12em;align-items:end;border-left:1px solid var(--line);"
    "border-bottom:1px solid var(--line)}",
    ".plot .bar{margin:0 12%}",
    ".ticks{height:4.4em;font-size:.8em}",
    ".ticks span{writing-mode:vertical-rl;transform:rotate(180deg);justify-self:center;"
    "white-space:nowrap}",
    ".top{display:block;font-size:.8em}",
    ".axis{margin:0 0 0 3em;font-size:.8em}",
    "@media (max-width:40em){body{padding:.5em}th,td{padding:2px 4px}"
    ".days th[scope=col]{writing-mode:vertical-rl;transform:rotate(180deg);text-align:right}}",
    "@media print{:root{--text:#000;--back:#fff;--line:#444;--bar:#2b2b2b}"
    "body{max-width:none;padding:0}h2{break-after:avoid}"
    ".columns,.screen,tr{break-inside:avoid}}",
    "</style>",
};

// Dark, the bars are the bright cyan of the bulletin's frame.
std::vector<std::string> Style() {
  std::vector<std::string> style = {
      "<style>",
      ":root{color-scheme:light dark;--text:#1b1b1b;--back:#fafafa;--line:#6b6b6b;--bar:#00777a}",
      "@media (prefers-color-scheme:dark){:root{--text:#e2e2e2;--back:#121212;--line:#8f8f8f;"
      "--bar:" +
          std::string(kIbmPalette[kBrightCyan]) + "}}"};
  style.insert(style.end(), std::begin(kStyleRules), std::end(kStyleRules));
  return style;
}

// A small picture of a terminal for the browser's tab, so that it asks the server for none: three
// lines of text in the bulletin's colours.
std::string Icon() {
  const auto line = [](int x, int y, int width, int height, int colour) {
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
           std::string(kIbmPalette[colour]) + "\"/>";
  };
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" "
         "height=\"16\" rx=\"2\" fill=\"#000\"/>" +
         line(3, 4, 6, 2, kBrightCyan) + line(3, 8, 10, 2, kYellow) +
         line(3, 12, 4, 1, kLightGrey) + "</svg>";
}

std::string DataUrl(std::string_view svg) { return "data:image/svg+xml;base64," + Base64(svg); }

// "2026-12-25T04:05:00Z" as a reader reads it: "2026-12-25 04:05 UTC".
std::string ReadableTime(std::string_view iso) {
  if (iso.size() < 16) return std::string(iso);
  return std::string(iso.substr(0, 10)) + " " + std::string(iso.substr(11, 5)) + " UTC";
}

struct Bar {
  std::string label;  // where the bar is named
  float count;
  std::string axis_label;  // under a column; none where empty
};

// A bar's length as a share of the longest's, in percent.
std::string Share(float count, float most) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(count / most) * 100);
  return text;
}

float Most(std::span<const Bar> bars) {
  float most = 1;
  for (const Bar& bar : bars) most = std::max(most, bar.count);
  return most;
}

// A chart of a few bars as a table: a row for each bar, its name, the bar and its count, so that
// it reads as a table too.
std::vector<std::string> RowChart(std::string_view id, std::string_view label_heading,
                                  std::span<const Bar> bars) {
  std::vector<std::string> lines = {
      "<table class=\"rows\" aria-labelledby=\"" + std::string(id) + "\">",
      "<tr><th scope=\"col\">" + std::string(label_heading) +
          "</th><th scope=\"col\">Calls</th></tr>",
  };
  const float most = Most(bars);
  for (const Bar& bar : bars) {
    const std::string count = WholeNumber(bar.count);
    lines.push_back("<tr><th scope=\"row\">" + bar.label + "</th><td><span class=\"bar\" style=\"" +
                    "width:calc(" + Share(bar.count, most) + " * .7)\" data-count=\"" + count +
                    "\"></span>" + count + "</td></tr>");
  }
  lines.push_back("</table>");
  return lines;
}

// A chart of many bars side by side, one picture; what each bar stands for is in the table that
// follows it. The tallest bar's count stands at the top of its axis.
std::vector<std::string> ColumnChart(std::string_view name, std::string_view axis,
                                     std::span<const Bar> bars) {
  const float most = Most(bars);
  const std::string columns = "style=\"--bars:" + std::to_string(bars.size()) + "\"";
  std::vector<std::string> lines = {
      "<div class=\"columns\" role=\"img\" aria-label=\"" + std::string(name) + "\">",
      "<span class=\"top\">" + WholeNumber(most) + "</span>",
      "<div class=\"plot\" " + columns + ">",
  };
  for (const Bar& bar : bars) {
    const std::string count = WholeNumber(bar.count);
    lines.push_back("<span class=\"bar\" style=\"height:" + Share(bar.count, most) +
                    "\" data-count=\"" + count + "\" title=\"" + bar.label + ": " + count +
                    "\"></span>");
  }
  lines.push_back("</div>");
  std::string ticks = "<div class=\"ticks\" " + columns + ">";
  for (const Bar& bar : bars) ticks += "<span>" + bar.axis_label + "</span>";
  lines.push_back(ticks + "</div>");
  lines.push_back("<p class=\"axis\">" + std::string(axis) + "</p>");
  lines.push_back("</div>");
  return lines;
}

std::string TwoDigits(int number) {
  return std::string(1, static_cast<char>('0' + number / 10)) +
         static_cast<char>('0' + number % 10);
}

std::vector<Bar> HourBars(const CallStats& stats) {
  std::vector<Bar> bars;
  for (int hour = 0; hour < 24; ++hour) {
    bars.push_back({TwoDigits(hour), stats.hour_calls[hour], TwoDigits(hour)});
  }
  return bars;
}

std::vector<Bar> RateBars(const CallStats& stats) {
  std::vector<Bar> bars;
  for (const CounterRow& row : kCounters) {
    // The rate's own digits: "1200" of "at 1200".
    const std::string_view phrase = row.phrases.texts[0];
    const std::string rate(phrase.substr(phrase.find(' ') + 1));
    if (row.rate) bars.push_back({rate, stats[row.counter], rate});
  }
  return bars;
}

// The counters the page shows, in the order of its table.
std::vector<const CounterRow*> ShownCounters() {
  std::vector<const CounterRow*> shown;
  for (const CounterRow& row : kCounters) {
    if (row.page_row != 0) shown.push_back(&row);
  }
  std::sort(shown.begin(), shown.end(),
            [](const CounterRow* a, const CounterRow* b) { return a->page_row < b->page_row; });
  return shown;
}

std::string Row(std::string_view what, const std::string& figure) {
  return "<tr><th scope=\"row\">" + std::string(what) + "</th><td class=\"n\">" + figure +
         "</td></tr>";
}

// Where the log holds no day's first call yet, there are no days to divide by.
constexpr std::string_view kNoDayYet = "none yet: the log holds no day's first call";

std::vector<std::string> FigureTable(const BulletinInputs& inputs, const CallStats& stats) {
  const bool days = inputs.fields.has_days;
  std::vector<std::string> lines = {
      "<table aria-labelledby=\"figures\">",
      Row("Total calls", WholeNumber(inputs.fields.total_calls)),
      Row("Calls per day", days ? HtmlText(inputs.fields.per_day_text) : std::string(kNoDayYet)),
      Row("Calls per hour", days ? HtmlText(inputs.fields.per_hour_text) : std::string(kNoDayYet)),
  };
  // The calls at each rate and in each hour are in the tables of their charts.
  for (const CounterRow* row : ShownCounters()) {
    if (!row->rate) lines.push_back(Row(row->label, WholeNumber(stats[row->counter])));
  }
  lines.push_back("</table>");
  return lines;
}

// The calendar days the day chart shows: the last 90 up to the last day of the log just read
// (never a day beyond it, which a record's wrong date could make), or from the first date where
// the history is shorter.
constexpr int kChartDays = 90;

// The days of the history that are calendar dates, by their day numbers.
std::vector<std::pair<int, const HistoryDay*>> DatedDays(const std::vector<HistoryDay>& days) {
  std::vector<std::pair<int, const HistoryDay*>> dated;
  for (const HistoryDay& day : days) {
    if (IsCalendarDate(day.date)) dated.emplace_back(DayNumber(day.date), &day);
  }
  return dated;
}

// Up to `last`, the day number of the last record of the log just read.
std::vector<Bar> DayBars(const std::vector<std::pair<int, const HistoryDay*>>& dated, int last) {
  std::vector<Bar> bars;
  if (dated.empty()) return bars;
  const int first = std::max(dated.front().first, last - kChartDays + 1);
  std::size_t next = 0;
  while (next < dated.size() && dated[next].first < first) ++next;
  for (int number = first; number <= last; ++number) {
    float calls = 0;
    if (next < dated.size() && dated[next].first == number) {
      calls = static_cast<float>(dated[next++].second->tally.calls);
    }
    const std::string date = DateOfDayNumber(number);
    // A week apart, the first of each month among them: labels that stand clear of each other.
    const std::string day_of_month = date.substr(8, 2);
    const bool labelled = day_of_month == "01" || day_of_month == "08" || day_of_month == "15" ||
                          day_of_month == "22";
    bars.push_back({date, calls, labelled ? date.substr(5) : std::string()});
  }
  return bars;
}

// The months, each labelled with its year in January; over many years only every second, fifth
// or tenth year is, so that the labels stand clear of each other on a phone.
std::vector<Bar> MonthBars(const std::vector<std::pair<int, const HistoryDay*>>& dated) {
  std::vector<Bar> bars;
  for (const auto& [number, day] : dated) {
    const std::string month = day->date.substr(0, 7);
    if (bars.empty() || bars.back().label != month) bars.push_back({month, 0, {}});
    bars.back().count += static_cast<float>(day->tally.calls);
  }
  const std::size_t years = bars.size() / 12 + 1;
  const int every = years <= 10 ? 1 : years <= 20 ? 2 : years <= 50 ? 5 : 10;
  for (Bar& bar : bars) {
    const int year = std::stoi(bar.label.substr(0, 4));
    if (bar.label.substr(5) == "01" && year % every == 0) bar.axis_label = bar.label.substr(0, 4);
  }
  return bars;
}

// The days from `first_shown` to `last_shown` (ISO dates; empty, all of them) and those that are
// no date.
std::vector<std::string> DayTable(const std::vector<HistoryDay>& days,
                                  const std::string& first_shown, const std::string& last_shown) {
  constexpr Counter kShown[] = {kNewUsers, kFilesDownloaded, kFilesUploaded, kMessagesEntered,
                                kDoorsExecuted};
  std::string head = "<tr><th scope=\"col\">Date</th><th scope=\"col\">Calls</th>";
  for (const Counter counter : kShown) {
    head += "<th scope=\"col\">" + std::string(kCounters[counter].label) + "</th>";
  }
  std::vector<std::string> lines = {"<table class=\"days\" aria-labelledby=\"days\">",
                                    head + "</tr>"};
  for (const HistoryDay& day : days) {
    if (IsCalendarDate(day.date) &&
        (day.date < first_shown || (!last_shown.empty() && day.date > last_shown))) {
      continue;
    }
    std::string row = "<tr><th scope=\"row\">" + HtmlText(day.date) + "</th><td class=\"n\">" +
                      std::to_string(day.tally.calls) + "</td>";
    for (const Counter counter : kShown) {
      row += "<td class=\"n\">" + std::to_string(day.tally.counters[counter]) + "</td>";
    }
    lines.push_back(row + "</tr>");
  }
  lines.push_back("</table>");
  return lines;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// The calls of each day over the history: the last 90 days as bars, the months before them too,
// and the figures of those days; up to the day of `last_record`, the log's last record as it
// shows it, where that is a calendar date.
void AppendDays(std::vector<std::string>& lines, const std::vector<HistoryDay>& days,
                const std::string& last_record) {
  if (days.empty()) return;
  std::string last_shown = IsoDate(last_record);
  auto dated = DatedDays(days);
  if (!last_shown.empty()) {
    std::erase_if(dated, [&](const auto& day) { return day.second->date > last_shown; });
  }
  std::string first_shown;
  lines.push_back("<h2 id=\"days\">Calls by day</h2>");
  if (!dated.empty()) {
    const int last = last_shown.empty() ? dated.back().first : DayNumber(last_shown);
    const std::vector<Bar> bars = DayBars(dated, last);
    first_shown = bars.front().label;
    Append(lines, ColumnChart("Calls by day, the last " + std::to_string(bars.size()) +
                                  " days; the table below gives each day's figures",
                              "Day (month-day)", bars));
    if (dated.front().second->date < first_shown) {
      lines.push_back("<h2>Calls by month</h2>");
      const std::vector<Bar> months = MonthBars(dated);
      Append(lines,
             ColumnChart("Calls by month, " + months.front().label + " to " + months.back().label,
                         "Month", months));
    }
  }
  Append(lines, DayTable(days, first_shown, last_shown));
}

// The bulletin's screen as a picture; on a night without a day, when no bulletin was made, what
// stands in its place.
std::string ScreenOf(std::string_view ansi_bulletin, const std::string& board,
                     const std::string& period) {
  if (ansi_bulletin.empty()) {
    return "<p>The bulletins' screen is shown again once the log holds a day's first call.</p>";
  }
  const ScreenPicture screen = DrawScreenPicture(DrawAnsiScreen(ansi_bulletin));
  return "<img class=\"screen\" src=\"" + DataUrl(screen.svg) + "\" width=\"" +
         std::to_string(ScreenPicture::kPixelWidth) + "\" height=\"" +
         std::to_string(ScreenPicture::kPixelHeight) + "\" alt=\"The statistics bulletin of " +
         board + " " + period +
         ", as a caller's terminal shows it; its figures follow in tables.\">";
}

}  // namespace

std::vector<std::string> HtmlPageLines(const BulletinInputs& inputs, const CallStats& stats,
                                       std::string_view ansi_bulletin,
                                       const std::vector<HistoryDay>& days,
                                       std::string_view made_at) {
  const std::string board = HtmlText(inputs.title_name);
  const std::string period =
      "from " + HtmlText(inputs.start_date) + " to " + HtmlText(inputs.end_date);
  std::vector<std::string> lines = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<meta name=\"description\" content=\"The callers of " + board + ", " + period +
          ": calls by hour, by connect rate and by day, and every figure of its bulletins.\">",
      "<title>" + board + "</title>",
      "<link rel=\"icon\" href=\"" + DataUrl(Icon()) + "\">",
  };
  const std::vector<std::string> style = Style();
  lines.insert(lines.end(), style.begin(), style.end());
  Append(lines, {
                    "</head>",
                    "<body>",
                    "<header>",
                    "<h1>" + board + "</h1>",
                    "<p>Statistics " + period + ", made <time datetime=\"" + std::string(made_at) +
                        "\">" + ReadableTime(made_at) + "</time></p>",
                    "</header>",
                    "<main>",
                    ScreenOf(ansi_bulletin, board, period),
                    "<h2 id=\"hours\">Calls by hour of the day</h2>",
                });
  Append(lines, RowChart("hours", "Hour", HourBars(stats)));
  lines.push_back("<h2 id=\"rates\">Calls by connect rate</h2>");
  Append(lines, RowChart("rates", "Baud", RateBars(stats)));
  lines.push_back("<h2 id=\"figures\">The figures</h2>");
  Append(lines, FigureTable(inputs, stats));
  AppendDays(lines, days, inputs.end_date);
  Append(lines, {"</main>", "<footer>", "<p>" + HtmlText(kProductText.substr(2)) + "</p>",
                 "</footer>", "</body>", "</html>"});
  return lines;
}

}  // namespace quorlen
