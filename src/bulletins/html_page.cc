#include "bulletins/html_page.h"

#include <algorithm>
#include <array>
#include <span>

#include "bulletins/ansi_screen.h"
#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// The IBM PC's sixteen text colours.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::vector<std::string> StyleLines() {
  std::vector<std::string> lines = {
      "<style>",
      "body{background:#101010;color:#dddddd;font-family:sans-serif;margin:1em}",
      ".screen{display:inline-block;background:#000;margin:0;padding:8px;"
      "font:16px/1.15 \"DejaVu Sans Mono\",\"Cascadia Mono\",Consolas,monospace;"
      "max-width:100%;overflow-x:auto}",
      ".k{animation:blink 1s steps(1) infinite}",
      "@keyframes blink{50%{color:transparent}}",
      "svg{max-width:100%;height:auto;background:#000}",
      "svg text{fill:#dddddd;font:12px sans-serif}",
      ".bar{fill:#55ffff}",
      "table{border-collapse:collapse;margin:1em 0}",
      "th,td{border:1px solid #555;padding:2px 8px;text-align:left}",
      "td.n{text-align:right}",
  };
  for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
    const std::string number = std::to_string(colour);
    lines.push_back(".f" + number + "{color:" + std::string(kPalette[colour]) + "}.g" + number +
                    "{background:" + std::string(kPalette[colour]) + "}");
  }
  lines.push_back("</style>");
  return lines;
}

std::string ClassesOf(std::uint8_t attribute) {
  std::string classes =
      "f" + std::to_string(attribute & 15) + " g" + std::to_string((attribute >> 4) & 7);
  return (attribute & 128) ? classes + " k" : classes;
}

// A row of the screen: its runs of cells of one attribute, each a span.
std::string ScreenRow(const std::array<AnsiScreen::Cell, AnsiScreen::kColumns>& row) {
  std::string line = "<span class=\"row\">";
  for (std::size_t at = 0; at < row.size();) {
    std::size_t end = at;
    std::string bytes;
    while (end < row.size() && row[end].attribute == row[at].attribute) {
      bytes += static_cast<char>(row[end++].byte);
    }
    line += "<span class=\"" + ClassesOf(row[at].attribute) + "\">" + HtmlText(bytes) + "</span>";
    at = end;
  }
  return line + "</span>";
}

struct Bar {
  std::string label;  // in the bar's title
  float count;
  std::string axis_label;  // under the bar; none where empty
};

// A bar chart with its axes labelled and each bar's count above it; each bar carries its count,
// so that the picture can be checked against the figures.
std::vector<std::string> BarChart(std::string_view title, std::string_view x_axis,
                                  std::span<const Bar> bars, int kWidth = 30, int kGap = 6) {
  constexpr int kLeft = 50, kTop = 30, kPlot = 200, kBottom = 50;
  const int width = kLeft + static_cast<int>(bars.size()) * (kWidth + kGap) + 20;
  const int height = kTop + kPlot + kBottom;
  float most = 1;
  for (const Bar& bar : bars) most = std::max(most, bar.count);
  std::vector<std::string> lines = {
      "<svg role=\"img\" aria-label=\"" + std::string(title) + "\" viewBox=\"0 0 " +
          std::to_string(width) + " " + std::to_string(height) + "\" width=\"" +
          std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">",
      "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kTop + kPlot) +
          "\" x2=\"" + std::to_string(width - 10) + "\" y2=\"" + std::to_string(kTop + kPlot) +
          "\" stroke=\"#aaaaaa\"/>",
      "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" +
          std::to_string(kLeft) + "\" y2=\"" + std::to_string(kTop + kPlot) +
          "\" stroke=\"#aaaaaa\"/>",
      "<text x=\"12\" y=\"" + std::to_string(kTop + kPlot / 2) + "\" transform=\"rotate(-90 12 " +
          std::to_string(kTop + kPlot / 2) + ")\" text-anchor=\"middle\">Calls</text>",
      "<text x=\"" + std::to_string((kLeft + width) / 2) + "\" y=\"" + std::to_string(height - 8) +
          "\" text-anchor=\"middle\">" + std::string(x_axis) + "</text>",
  };
  if (kWidth < 20) {
    // Bars too narrow to carry their counts: the axis tells the tallest's, at its top.
    lines.push_back("<text x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop - 8) +
                    "\" text-anchor=\"middle\">" + WholeNumber(most) + "</text>");
  }
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int x = kLeft + kGap + static_cast<int>(i) * (kWidth + kGap);
    const double tall = static_cast<double>(bars[i].count) / most * kPlot;
    const std::string count = WholeNumber(bars[i].count);
    const std::string top = std::to_string(kTop + kPlot - tall);
    lines.push_back("<rect class=\"bar\" data-count=\"" + count + "\" x=\"" + std::to_string(x) +
                    "\" y=\"" + top + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                    std::to_string(tall) + "\"><title>" + bars[i].label + ": " + count +
                    "</title></rect>");
    if (kWidth >= 20) {
      lines.push_back("<text x=\"" + std::to_string(x + kWidth / 2) + "\" y=\"" +
                      std::to_string(kTop + kPlot - tall - 4) + "\" text-anchor=\"middle\">" +
                      count + "</text>");
    }
    if (!bars[i].axis_label.empty()) {
      lines.push_back("<text x=\"" + std::to_string(x + kWidth / 2) + "\" y=\"" +
                      std::to_string(kTop + kPlot + 16) + "\" text-anchor=\"middle\">" +
                      bars[i].axis_label + "</text>");
    }
  }
  lines.push_back("</svg>");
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
    if (row.place != 0) shown.push_back(&row);
  }
  std::sort(shown.begin(), shown.end(),
            [](const CounterRow* a, const CounterRow* b) { return a->place < b->place; });
  return shown;
}

std::string Row(std::string_view what, const std::string& figure) {
  return "<tr><th scope=\"row\">" + std::string(what) + "</th><td class=\"n\">" + figure +
         "</td></tr>";
}

std::vector<std::string> FigureTable(const BulletinInputs& inputs, const CallStats& stats) {
  std::vector<std::string> lines = {
      "<table>",
      "<caption>The figures</caption>",
      Row("Total calls", WholeNumber(inputs.fields.total_calls)),
      Row("Calls per day", HtmlText(inputs.fields.per_day_text)),
      Row("Calls per hour", HtmlText(inputs.fields.per_hour_text)),
  };
  for (const CounterRow* row : ShownCounters()) {
    lines.push_back(Row(row->label, WholeNumber(stats[row->counter])));
  }
  for (int hour = 0; hour < 24; ++hour) {
    lines.push_back(Row("Calls from " + TwoDigits(hour) + ":00 to " + TwoDigits(hour) + ":59",
                        WholeNumber(stats.hour_calls[hour])));
  }
  lines.push_back("</table>");
  return lines;
}

// The calendar days the day chart shows: the last 90 up to the latest date, or from the first
// date where the history is shorter.
constexpr int kChartDays = 90;

// The days of the history that are calendar dates, by their day numbers.
std::vector<std::pair<int, const HistoryRow*>> DatedDays(const std::vector<HistoryRow>& days) {
  std::vector<std::pair<int, const HistoryRow*>> dated;
  for (const HistoryRow& day : days) {
    if (IsCalendarDate(day.date)) dated.emplace_back(DayNumber(day.date), &day);
  }
  return dated;
}

std::vector<Bar> DayBars(const std::vector<std::pair<int, const HistoryRow*>>& dated) {
  std::vector<Bar> bars;
  if (dated.empty()) return bars;
  const int last = dated.back().first;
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

std::vector<Bar> MonthBars(const std::vector<std::pair<int, const HistoryRow*>>& dated) {
  std::vector<Bar> bars;
  for (const auto& [number, day] : dated) {
    const std::string month = day->date.substr(0, 7);
    if (bars.empty() || bars.back().label != month) {
      bars.push_back({month, 0, month.substr(5) == "01" ? month.substr(0, 4) : month.substr(5)});
    }
    bars.back().count += static_cast<float>(day->tally.calls);
  }
  return bars;
}

std::vector<std::string> DayTable(const std::vector<HistoryRow>& days, int first_shown) {
  constexpr Counter kShown[] = {kNewUsers, kFilesDownloaded, kFilesUploaded, kMessagesEntered,
                                kDoorsExecuted};
  std::string head = "<tr><th scope=\"col\">Date</th><th scope=\"col\">Calls</th>";
  for (const Counter counter : kShown) {
    head += "<th scope=\"col\">" + std::string(kCounters[counter].label) + "</th>";
  }
  std::vector<std::string> lines = {"<table>", "<caption>The days</caption>", head + "</tr>"};
  for (const HistoryRow& day : days) {
    if (IsCalendarDate(day.date) && DayNumber(day.date) < first_shown) continue;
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

// The calls of each day over the history: the last 90 days as bars, the months before them too.
void AppendDays(std::vector<std::string>& lines, const std::vector<HistoryRow>& days) {
  const auto dated = DatedDays(days);
  int first_shown = 0;
  if (!dated.empty()) {
    const std::vector<Bar> bars = DayBars(dated);
    first_shown = DayNumber(bars.front().label);
    lines.push_back("<h2>Calls by day</h2>");
    Append(lines, BarChart("Calls by day, the last " + std::to_string(bars.size()) + " days",
                           "Day (month-day)", bars, 8, 2));
    if (dated.front().first < first_shown) {
      lines.push_back("<h2>Calls by month</h2>");
      Append(lines, BarChart("Calls by month", "Month", MonthBars(dated), 12, 3));
    }
  }
  if (!days.empty()) Append(lines, DayTable(days, first_shown));
}

}  // namespace

std::vector<std::string> HtmlPageLines(const BulletinInputs& inputs, const CallStats& stats,
                                       std::string_view ansi_bulletin,
                                       const std::vector<HistoryRow>& days) {
  const std::string board = HtmlText(inputs.title_name);
  std::vector<std::string> lines = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<title>" + board + "</title>",
  };
  Append(lines, StyleLines());
  Append(lines, {"</head>", "<body>", "<h1>" + board + "</h1>",
                 "<p>Statistics from " + HtmlText(inputs.start_date) + " to " +
                     HtmlText(inputs.end_date) + "</p>",
                 "<pre class=\"screen\">"});
  const AnsiScreen screen = DrawAnsiScreen(ansi_bulletin);
  for (const auto& row : screen.cells) lines.push_back(ScreenRow(row));
  lines.back() += "</pre>";
  lines.push_back("<h2>Calls by hour of the day</h2>");
  Append(lines, BarChart("Calls by hour of the day", "Hour of the day", HourBars(stats)));
  lines.push_back("<h2>Calls by connect rate</h2>");
  Append(lines, BarChart("Calls by connect rate", "Connect rate (baud)", RateBars(stats)));
  Append(lines, FigureTable(inputs, stats));
  AppendDays(lines, days);
  Append(lines, {"<p>" + HtmlText(kProductText.substr(2)) + "</p>", "</body>", "</html>"});
  return lines;
}

}  // namespace quorlen
