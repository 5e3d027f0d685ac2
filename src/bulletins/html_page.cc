#include "bulletins/html_page.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "analysis/history_periods.h"
#include "base/text_cell.h"
#include "bulletins/ansi_screen.h"
#include "bulletins/page_charts.h"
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
    // The picture's text is 10 pixels high at 480 pixels wide: narrower, its box scrolls.
    ".screenbox{overflow-x:auto;margin:1em 0}",
    ".screen{display:block;width:100%;min-width:480px;max-width:749px;height:auto}",
    ".wide{overflow-x:auto}",
    ".d{white-space:nowrap;font-weight:normal}",
    "table{border-collapse:collapse;margin:.5em 0 1.5em}",
    "th,td{border:1px solid var(--line);padding:2px 8px;text-align:left}",
    "td.n{text-align:right;font-variant-numeric:tabular-nums}",
    ".rows{width:100%}",
    ".rows td{width:100%;white-space:nowrap}",
    ".days th[scope=row]{white-space:nowrap}",
    ".bar{background:var(--bar);print-color-adjust:exact}",
    ".rows .bar{display:inline-block;height:.8em;margin-right:.4em;vertical-align:-.05em}",
    ".columns{position:relative;margin:.5em 0 1.5em}",
    ".scale{position:absolute;left:0;top:0;width:2.9em;height:15em;display:flex;"
    "flex-direction:column;justify-content:space-between;text-align:right;font-size:.8em;"
    "line-height:1}",
    ".bar.part{background:repeating-linear-gradient(135deg,var(--bar) 0 3px,transparent 3px 5px)}",
    // Room on the right for the last bar's label, which is wider than its bar.
    ".plot,.ticks{display:grid;grid-template-columns:repeat(var(--bars),minmax(0,1fr));"
    "margin:0 .7em 0 2.5em}",
    ".plot{grid-template-rows:12em;align-items:end;border-left:1px solid var(--line);"
    "border-bottom:1px solid var(--line)}",
    ".plot .bar{margin:0 12%}",
    ".ticks{height:6em;font-size:.8em}",
    ".ticks span{writing-mode:vertical-rl;transform:rotate(180deg);justify-self:center;"
    "white-space:nowrap}",
    ".week td{padding:2px 3px;background:linear-gradient(to top,var(--bar) "
    "calc(var(--busy) * 35%),transparent 0);print-color-adjust:exact}",
    ".axis{margin:0 0 0 3em;font-size:.8em}",
    "@media (max-width:40em){body{padding:.5em}th,td{padding:2px 4px}"
    ".days th[scope=col]{writing-mode:vertical-rl;transform:rotate(180deg);text-align:right}}",
    // The sums of periods and months have more columns: their headings turn sooner, printed too.
    "@media (max-width:48em){.sums th[scope=col]{writing-mode:vertical-rl;"
    "transform:rotate(180deg);text-align:right}}",
    "@media print{:root{--text:#000;--back:#fff;--line:#444;--bar:#2b2b2b}"
    "body{max-width:none;padding:0}h2{break-after:avoid}"
    ".columns,.screen,tr,.keep{break-inside:avoid}.screenbox,.wide{overflow:visible}"
    ".week{font-size:.7em}.week td,.week th{padding:1px}}",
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

// Up to `last`, the day number of the last record of the log just read, whose day is counted up
// to that record only. Every seventh day back from the last is labelled, so that the ticks stand
// evenly; its month and day, and the year too where it is the first label or a new year begins.
std::vector<Bar> DayBars(const std::vector<std::pair<int, const HistoryDay*>>& dated, int last) {
  std::vector<Bar> bars;
  if (dated.empty()) return bars;
  const int first = std::max(dated.front().first, last - kChartDays + 1);
  std::size_t next = 0;
  while (next < dated.size() && dated[next].first < first) ++next;
  std::string labelled_year;
  for (int number = first; number <= last; ++number) {
    float calls = 0;
    if (next < dated.size() && dated[next].first == number) {
      calls = static_cast<float>(dated[next++].second->tally.calls);
    }
    const std::string date = DateOfDayNumber(number);
    std::string label;
    if ((last - number) % 7 == 0) {
      label = date.substr(0, 4) == labelled_year ? date.substr(5) : date;
      labelled_year = date.substr(0, 4);
    }
    bars.push_back({date, calls, label, number == last});
  }
  return bars;
}

constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "2026-03" as a reader reads it: "Mar 2026".
std::string MonthName(const std::string& month) {
  return std::string(kMonthNames[std::stoi(month.substr(5, 2)) - 1]) + " " + month.substr(0, 4);
}

// Every month labelled where there is room: each one, or every second, third or sixth, its name
// with the year at January and at the first label; over more than six years only the Januaries,
// every year, or every second, fifth or tenth over ten, twenty and fifty years, so that the
// labels stand clear of each other on a phone.
std::vector<Bar> MonthBars(const std::vector<MonthTotals>& months) {
  std::vector<Bar> bars;
  const std::size_t count = months.size();
  const int every_month = count <= 12   ? 1
                          : count <= 24 ? 2
                          : count <= 36 ? 3
                          : count <= 72 ? 6
                                        : 12;
  const std::size_t years = count / 12;
  const int every_year = years <= 10 ? 1 : years <= 20 ? 2 : years <= 50 ? 5 : 10;
  bool labelled = false;
  for (const MonthTotals& month : months) {
    const int number = std::stoi(month.month.substr(5, 2));
    const int year = std::stoi(month.month.substr(0, 4));
    std::string label;
    if ((number - 1) % every_month == 0 && (every_month < 12 || year % every_year == 0)) {
      label = every_month == 12          ? month.month.substr(0, 4)
              : number == 1 || !labelled ? MonthName(month.month)
                                         : std::string(kMonthNames[number - 1]);
      labelled = true;
    }
    bars.push_back({month.month, static_cast<float>(month.tally.calls), label});
  }
  return bars;
}

// A table's head, a column for each heading, which a printer repeats on every page.
std::string TableHead(const std::vector<std::string_view>& headings) {
  std::string head = "<thead><tr>";
  for (const std::string_view heading : headings) {
    head += "<th scope=\"col\">" + std::string(heading) + "</th>";
  }
  return head + "</tr></thead>";
}

// The counters that the tables of days, months and periods show beside the calls.
constexpr Counter kDayCounters[] = {kNewUsers, kFilesDownloaded, kFilesUploaded, kMessagesEntered,
                                    kDoorsExecuted};

std::vector<std::string_view> DayHeadings(std::string_view first, bool per_day) {
  std::vector<std::string_view> headings = {first, "Days", "Calls"};
  if (per_day) headings.push_back("Calls per day");
  for (const Counter counter : kDayCounters) headings.push_back(kCounters[counter].label);
  return headings;
}

std::string Cell(std::uint64_t number) {
  return "<td class=\"n\">" + std::to_string(number) + "</td>";
}

// The calls and the shown counters of a tally, with the calls per day of `dates`.
std::string TallyCells(const DayTally& tally, int dates, bool per_day) {
  std::string cells = Cell(static_cast<std::uint64_t>(dates)) + Cell(tally.calls);
  if (per_day) {
    char average[32];
    std::snprintf(average, sizeof average, "%.1f",
                  dates > 0 ? static_cast<double>(tally.calls) / dates : 0.0);
    cells += "<td class=\"n\">" + std::string(average) + "</td>";
  }
  for (const Counter counter : kDayCounters) cells += Cell(tally.counters[counter]);
  return cells;
}

// The days from `first_shown` to `last_shown` (ISO dates; empty, all of them) and those that are
// no date.
std::vector<std::string> DayTable(const std::vector<HistoryDay>& days,
                                  const std::string& first_shown, const std::string& last_shown) {
  std::vector<std::string_view> headings = {"Date", "Calls"};
  for (const Counter counter : kDayCounters) headings.push_back(kCounters[counter].label);
  std::vector<std::string> lines = {"<table class=\"days\" aria-labelledby=\"days\">",
                                    TableHead(headings), "<tbody>"};
  for (const HistoryDay& day : days) {
    if (IsCalendarDate(day.date) &&
        (day.date < first_shown || (!last_shown.empty() && day.date > last_shown))) {
      continue;
    }
    std::string row =
        "<tr><th scope=\"row\">" + HtmlText(day.date) + "</th>" + Cell(day.tally.calls);
    for (const Counter counter : kDayCounters) row += Cell(day.tally.counters[counter]);
    lines.push_back(row + "</tr>");
  }
  lines.push_back("</tbody>");
  lines.push_back("</table>");
  return lines;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// The periods a sysop and a visitor ask about, each named with its days; one the history does not
// cover says so. Then the busiest day.
std::vector<std::string> PeriodSection(const std::vector<HistoryDay>& days,
                                       std::string_view whose) {
  std::vector<std::string> lines = {
      "<section class=\"keep\">",
      "<h2 id=\"periods\">Over " + std::string(whose) + "</h2>",
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-labelledby=\"periods\">",
      "<table class=\"sums\" aria-labelledby=\"periods\">",
      TableHead(DayHeadings("Period", true)),
      "<tbody>",
  };
  bool cut_short = false;
  for (const ShownPeriod& shown : kShownPeriods) {
    const PeriodTotals period = TotalsOver(days, shown.days);
    if (period.from_date.empty()) continue;
    cut_short = cut_short || period.cut_short;
    lines.push_back("<tr><th scope=\"row\">" + std::string(shown.heading) +
                    "<br><span class=\"d\">" + period.from_date + "</span> to <span class=\"d\">" +
                    period.to_date + "</span>" + (period.cut_short ? "*" : "") + "</th>" +
                    TallyCells(period.tally, period.dates, true) + "</tr>");
  }
  lines.push_back("</tbody>");
  lines.push_back("</table>");
  lines.push_back("</div>");
  if (cut_short) {
    lines.push_back("<p>* The history begins later: the period holds the days it has.</p>");
  }
  if (const HistoryDay* busiest = BusiestDay(days)) {
    lines.push_back("<p>The busiest day: " + busiest->date + ", with " +
                    std::to_string(busiest->tally.calls) + " calls.</p>");
  }
  lines.push_back("</section>");
  return lines;
}

// The last twelve months, as a summary of months has them: the days each holds, its calls, the
// calls per day and what the callers did.
std::vector<std::string> MonthSection(const std::vector<MonthTotals>& months) {
  std::vector<std::string> lines = {
      "<section class=\"keep\">",
      "<h2 id=\"months\">The last 12 months</h2>",
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-labelledby=\"months\">",
      "<table class=\"sums\" aria-labelledby=\"months\">",
      TableHead(DayHeadings("Month", true)),
      "<tbody>",
  };
  for (std::size_t k = months.size() > 12 ? months.size() - 12 : 0; k < months.size(); ++k) {
    lines.push_back("<tr><th scope=\"row\">" + MonthName(months[k].month) + "</th>" +
                    TallyCells(months[k].tally, months[k].dates, true) + "</tr>");
  }
  lines.push_back("</tbody>");
  lines.push_back("</table>");
  lines.push_back("</div>");
  lines.push_back("</section>");
  return lines;
}

// The calls by weekday and hour over the history: a table whose cells are shaded as busy as they
// are, so that the board's busy hours show at a glance and read as numbers.
std::vector<std::string> WeekSection(const WeekGrid& grid, std::string_view whose) {
  static constexpr std::string_view kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::uint64_t most = 1;
  for (const auto& weekday : grid) {
    for (const std::uint64_t calls : weekday) most = std::max(most, calls);
  }
  std::string head = "<thead><tr><th scope=\"col\">Day</th>";
  for (int hour = 0; hour < 24; ++hour) head += "<th scope=\"col\">" + TwoDigits(hour) + "</th>";
  std::vector<std::string> lines = {
      "<section class=\"keep\">",
      "<h2 id=\"week\">Calls by weekday and hour, over " + std::string(whose) +
          " (the board's clock)</h2>",
      "<div class=\"wide\" tabindex=\"0\" role=\"region\" aria-labelledby=\"week\">",
      "<table class=\"week\" aria-labelledby=\"week\">",
      head + "</tr></thead>",
      "<tbody>",
  };
  for (std::size_t weekday = 0; weekday < grid.size(); ++weekday) {
    std::string row = "<tr><th scope=\"row\">" + std::string(kWeekdays[weekday]) + "</th>";
    for (const std::uint64_t calls : grid[weekday]) {
      char shade[16];
      std::snprintf(shade, sizeof shade, "%.2f", static_cast<double>(calls) / most);
      row += "<td class=\"n\" style=\"--busy:" + std::string(shade) + "\">" +
             std::to_string(calls) + "</td>";
    }
    lines.push_back(row + "</tr>");
  }
  lines.push_back("</tbody>");
  lines.push_back("</table>");
  lines.push_back("</div>");
  lines.push_back("</section>");
  return lines;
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
                              "Day (year-month-day)", bars,
                              "The last day, " + bars.back().label +
                                  ", is counted up to the log's last record, and drawn lighter."));
    if (dated.front().second->date < first_shown) {
      std::vector<MonthTotals> shown = Months(days);
      std::erase_if(shown, [&](const MonthTotals& month) {
        return month.month > dated.back().second->date.substr(0, 7);
      });
      const std::vector<Bar> months = MonthBars(shown);
      lines.push_back("<h2>Calls by month</h2>");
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

// A record's date as the page shows every date: in ISO 8601 where it is a calendar date, as the
// log has it where not.
std::string PageDate(const std::string& shown) {
  const std::string iso = IsoDate(shown);
  return iso.empty() ? HtmlText(shown) : iso;
}

// The bulletin's picture in a box of its own, which scrolls sideways where the screen is too
// narrow for its text to be read.
std::string ScreenBox(std::string picture) {
  return "<div class=\"screenbox\" tabindex=\"0\" role=\"region\" aria-labelledby=\"log\">" +
         std::move(picture) + "</div>";
}

}  // namespace

std::vector<std::string> HtmlPageLines(const BulletinInputs& inputs, const CallStats& stats,
                                       std::string_view ansi_bulletin,
                                       const std::vector<HistoryDay>& days,
                                       std::string_view made_at, bool history_kept) {
  const std::string board = HtmlText(inputs.title_name);
  const std::string period =
      "from " + PageDate(inputs.start_date) + " to " + PageDate(inputs.end_date);
  const std::string_view whose = history_kept ? "the history" : "this log's days";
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
                    "<p>Statistics of the log " + period + ", made <time datetime=\"" +
                        std::string(made_at) + "\">" + ReadableTime(made_at) + "</time></p>",
                    "</header>",
                    "<main>",
                    "<h2 id=\"log\">This log, " + period + "</h2>",
                    ScreenBox(ScreenOf(ansi_bulletin, board, period)),
                    "<h2 id=\"hours\">Calls by hour of the day, this log (the board's clock)</h2>",
                });
  Append(lines, RowChart("hours", "Hour", HourBars(stats)));
  lines.push_back("<h2 id=\"rates\">Calls by connect rate, this log</h2>");
  Append(lines, RowChart("rates", "Baud", RateBars(stats)));
  lines.push_back("<section class=\"keep\">");
  lines.push_back("<h2 id=\"figures\">The figures of this log</h2>");
  Append(lines, FigureTable(inputs, stats));
  lines.push_back("</section>");
  std::vector<HistoryDay> kept;
  const std::vector<HistoryDay>& shown = DaysUpTo(days, IsoDate(inputs.end_date), kept);
  if (std::any_of(shown.begin(), shown.end(),
                  [](const HistoryDay& day) { return IsCalendarDate(day.date); })) {
    Append(lines, PeriodSection(shown, whose));
    Append(lines, MonthSection(Months(shown)));
    Append(lines, WeekSection(CallsByWeekdayAndHour(shown), whose));
  }
  AppendDays(lines, days, inputs.end_date);
  Append(lines, {"</main>", "<footer>", "<p>" + HtmlText(kProductText.substr(2)) + "</p>",
                 "</footer>", "</body>", "</html>"});
  return lines;
}

}  // namespace quorlen
