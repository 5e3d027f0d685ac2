// The web page from its pieces: the screen drawn from the ANSI bulletin's bytes, cell runs by
// colour; the charts' bars carrying their counts; the figures table; and the board's own bytes
// kept text wherever they stand.
#include "bulletins/html_page.h"

#include <gtest/gtest.h>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

std::string Page(const BulletinInputs& in, const CallStats& stats, std::string_view ansi,
                 const std::vector<HistoryDay>& days = {}) {
  std::string page;
  for (const std::string& line :
       HtmlPageLines(in, stats, ansi, days, "2026-12-25T04:05:00Z", true)) {
    page += line + "\n";
  }
  return page;
}

bool Holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The bytes of the data URL that follows `after` in the page.
std::string DataUrlBytes(const std::string& page, const std::string& after) {
  const std::string prefix = after + "\"data:image/svg+xml;base64,";
  const std::size_t from = page.find(prefix);
  if (from == std::string::npos) return {};
  const std::string digits = page.substr(
      from + prefix.size(), page.find('"', from + prefix.size()) - from - prefix.size());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : digits) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>(bits >> held & 0xFF);
    }
  }
  return bytes;
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; ++at) ++count;
  return count;
}

TEST(HtmlPage, ScreenChartsAndFiguresShowWhatTheBulletinAndTheCountsSay) {
  BulletinInputs in = testing::SampleInputs(4);
  in.title_name = "<b>&\"Board\"</b>";
  CallStats stats;
  stats.counters[kBaud2400] = 7;
  stats.counters[kBaud9600] = 14;
  stats.counters[kLockedOutCalls] = 2;
  stats.hour_calls[13] = 7;
  in.fields.total_calls = 21;
  // Cleared in grey on black, then "A" in bright yellow and "B" blinking red on blue, a colour
  // that holds for the box character on row 2.
  const std::string ansi =
      "\x1b@CLS@\r\n\x1b[40m\x1b[2J\x1b[0;1;33mA\x1b[0;5;31;44mB\r\n\x1b[2H\xC9\r\n"
      "\x1b[35H\x1b[0m@PAUSE@\r\n";
  const std::string page = Page(in, stats, ansi);
  const std::string board = "&lt;b&gt;&amp;&quot;Board&quot;&lt;/b&gt;";
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
  EXPECT_TRUE(Holds(page, "<title>" + board + "</title>"));
  EXPECT_FALSE(Holds(page, "<b>&"));
  EXPECT_TRUE(Holds(page, "<meta name=\"description\" content=\"The callers of " + board +
                              ", from 1994-08-01 to 1994-08-26: "));
  // One style of date on the page, outside the bulletin's picture; the log's figures named so.
  EXPECT_TRUE(Holds(page,
                    "<p>Statistics of the log from 1994-08-01 to 1994-08-26, made <time "
                    "datetime=\"2026-12-25T04:05:00Z\">2026-12-25 04:05 UTC</time></p>"));
  EXPECT_TRUE(Holds(page, "<h2 id=\"log\">This log, from 1994-08-01 to 1994-08-26</h2>"));
  EXPECT_TRUE(Holds(page,
                    "<h2 id=\"hours\">Calls by hour of the day, this log (the board's "
                    "clock)</h2>"));
  for (const char* landmark : {"<header>", "<main>", "<footer>"}) {
    EXPECT_EQ(Count(page, landmark), 1u) << landmark;
  }
  // The screen, one picture named for the board and the period: 78 cells of 48 units by 92 to a
  // row, 35 rows; each text at its cells, its width theirs, on its cells' backgrounds.
  EXPECT_TRUE(Holds(page, "width=\"749\" height=\"644\" alt=\"The statistics bulletin of " + board +
                              " from 1994-08-01 to 1994-08-26, as a caller's terminal shows it;"));
  const std::string svg = DataUrlBytes(page, "<img class=\"screen\" src=");
  EXPECT_TRUE(
      svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3744 3220\">"));
  EXPECT_TRUE(Holds(svg,
                    "<text x=\"0\" y=\"74\" textLength=\"48\" lengthAdjust=\"spacingAndGlyphs\" "
                    "class=\"f14\">A</text>"));
  EXPECT_TRUE(Holds(svg, "<rect x=\"48\" y=\"0\" width=\"48\" height=\"92\" fill=\"#0000aa\"/>"));
  EXPECT_TRUE(Holds(svg,
                    "<text x=\"48\" y=\"74\" textLength=\"48\" lengthAdjust=\"spacingAndGlyphs\" "
                    "class=\"f4 k\">B</text>"));
  EXPECT_TRUE(Holds(svg, "<rect x=\"0\" y=\"92\" width=\"48\" height=\"92\" fill=\"#0000aa\"/>"));
  EXPECT_TRUE(Holds(svg,
                    "<text x=\"0\" y=\"166\" textLength=\"48\" "
                    "lengthAdjust=\"spacingAndGlyphs\" class=\"f4 k\">\xE2\x95\x94</text>"));
  EXPECT_EQ(Count(svg, "<text "), 3u);
  EXPECT_FALSE(Holds(svg, "@PAUSE@"));
  EXPECT_FALSE(Holds(svg, "@CLS@"));
  // The charts: each bar's length is its share of the longest's, and it carries its count.
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">13</th><td><span class=\"bar\" "
                    "style=\"width:calc(100.00% * .7)\" data-count=\"7\"></span>7</td></tr>"));
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">2400</th><td><span class=\"bar\" "
                    "style=\"width:calc(50.00% * .7)\" data-count=\"7\"></span>7</td></tr>"));
  // The figures, each on its row.
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Total calls</th><td class=\"n\">21</td></tr>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Calls per day</th><td class=\"n\">33.33</td>"));
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">Calls by locked-out and deleted users</th><td "
                    "class=\"n\">2</td></tr>"));
  // Nothing from elsewhere: the pictures are in the page.
  for (const char* outside : {"<script", "http://", "https://", "<link rel=\"stylesheet\""}) {
    EXPECT_FALSE(Holds(page, outside)) << outside;
  }
  EXPECT_EQ(Count(page, " src="), Count(page, " src=\"data:"));
  EXPECT_EQ(Count(page, " href="), Count(page, " href=\"data:"));
  EXPECT_TRUE(page.ends_with("</footer>\n</body>\n</html>\n"));
}

// A night whose log holds no day's first call made no bulletin: the page has no screen to draw and
// no calls per day, and says so. Its days end at the log's last record, never at a date a
// wrong record put beyond it.
TEST(HtmlPage, NightWithoutADayAndDaysPastTheLog) {
  BulletinInputs in = testing::SampleInputs(3);
  in.fields.has_days = false;
  std::vector<HistoryDay> days(3);
  days[0].date = "1994-08-25";
  days[1].date = "1994-08-26";
  days[2].date = "2079-12-31";
  const std::string page = Page(in, CallStats(), "", days);
  EXPECT_FALSE(Holds(page, "<img class=\"screen\""));
  EXPECT_TRUE(Holds(page,
                    "<p>The bulletins' screen is shown again once the log holds a day's "
                    "first call.</p>"));
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">Calls per day</th><td class=\"n\">none yet: the "
                    "log holds no day's first call</td></tr>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">1994-08-26</th>"));
  EXPECT_FALSE(Holds(page, "2079"));
  EXPECT_TRUE(Holds(page, "Calls by day, the last 2 days"));
}

std::vector<HistoryDay> EveryDay(const std::string& first, const std::string& last) {
  std::vector<HistoryDay> days;
  for (int number = DayNumber(first); number <= DayNumber(last); ++number) {
    HistoryDay day{DateOfDayNumber(number), {}};
    day.tally.calls = 10 + static_cast<std::uint64_t>(number % 7);
    day.tally.hours[static_cast<std::size_t>(number % 24)] = day.tally.calls;
    days.push_back(day);
  }
  return days;
}

// The labels under a chart's bars, in order, the empty ones left out.
std::vector<std::string> Ticks(const std::string& page, const std::string& chart) {
  const std::size_t at = page.find("aria-label=\"" + chart);
  const std::size_t from = page.find("<div class=\"ticks\"", at);
  const std::size_t to = page.find("</div>", from);
  std::vector<std::string> ticks;
  for (std::size_t span = page.find("<span>", from); span < to;
       span = page.find("<span>", span + 1)) {
    const std::string label = page.substr(span + 6, page.find("</span>", span) - span - 6);
    if (!label.empty()) ticks.push_back(label);
  }
  return ticks;
}

// The day chart: a scale from zero, a label every seventh day back from the last, the year at the
// first label and where a new year begins, and the last day marked as counted so far. The month
// chart: every month labelled where there is room, then fewer, down to the Januaries of every
// tenth year.
TEST(HtmlPage, ChartsOfTheHistoryAreLabelledEvenlyAtEveryLength) {
  BulletinInputs in = testing::SampleInputs(3);
  in.end_date = "01-05-27";
  const std::string page = Page(in, CallStats(), "", EveryDay("2026-09-01", "2027-01-05"));
  const std::vector<std::string> days = Ticks(page, "Calls by day");
  ASSERT_EQ(days.size(), 13u);  // 90 days: the last and every seventh before it
  EXPECT_EQ(days.front(), "2026-10-13");
  EXPECT_EQ(days[11], "12-29");
  EXPECT_EQ(days.back(), "2027-01-05");
  EXPECT_TRUE(Holds(page, "<div class=\"scale\"><span>20</span><span>10</span><span>0</span>"));
  EXPECT_EQ(Count(page, "<span class=\"bar part\""), 1u);
  EXPECT_TRUE(Holds(page, "title=\"2027-01-05: 15 so far\""));
  EXPECT_TRUE(Holds(page, "The last day, 2027-01-05, is counted up to the log's last record"));
  EXPECT_EQ(Ticks(page, "Calls by month"),
            (std::vector<std::string>{"Sep 2026", "Oct", "Nov", "Dec", "Jan 2027"}));
  const struct {
    const char* first;
    std::size_t labels;
    const char* first_label;
    const char* last_label;
  } cases[] = {
      {"2026-03-15", 11, "Mar 2026", "Jan 2027"},  // every month
      {"2025-02-01", 12, "Mar 2025", "Jan 2027"},  // every second
      {"2017-01-01", 11, "2017", "2027"},          // the Januaries
      {"2007-01-01", 10, "2008", "2026"},          // every second year
      {"1980-01-01", 10, "1980", "2025"},          // every fifth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::vector<std::string> months =
        Ticks(Page(in, CallStats(), "", EveryDay(c.first, "2027-01-05")), "Calls by month");
    ASSERT_EQ(months.size(), c.labels);
    EXPECT_EQ(months.front(), c.first_label);
    EXPECT_EQ(months.back(), c.last_label);
  }
}

// The periods, each named with its days, the months and the weekdays and hours; a period the
// history does not cover says so.
TEST(HtmlPage, PeriodsMonthsAndWeekdaysOfTheHistory) {
  BulletinInputs in = testing::SampleInputs(3);
  in.end_date = "01-05-27";
  const std::string page = Page(in, CallStats(), "", EveryDay("2026-12-20", "2027-01-05"));
  EXPECT_TRUE(Holds(page, "<h2 id=\"periods\">Over the history</h2>"));
  // 2026-12-30 to 2027-01-05: day numbers 20817 to 20823, 10 calls and 7 more each at its
  // remainder by 7, which runs 6, 0, 1, ..., 5: 70 + 21 calls.
  EXPECT_TRUE(
      Holds(page,
            "<tr><th scope=\"row\">The last 7 days<br><span class=\"d\">2026-12-30</span> to "
            "<span class=\"d\">2027-01-05</span></th><td "
            "class=\"n\">7</td><td class=\"n\">91</td><td class=\"n\">13.0</td>"));
  EXPECT_TRUE(Holds(page,
                    "<th scope=\"row\">The last 30 days<br><span class=\"d\">2026-12-20</span> "
                    "to <span class=\"d\">2027-01-05</span>*</th>"));
  EXPECT_TRUE(Holds(page, "* The history begins later: the period holds the days it has."));
  EXPECT_TRUE(Holds(page,
                    "<th scope=\"row\">All of the history<br><span class=\"d\">2026-12-20"
                    "</span> to <span class=\"d\">2027-01-05</span></th>"));
  EXPECT_TRUE(Holds(page, "<h2 id=\"months\">The last 12 months</h2>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Dec 2026</th><td class=\"n\">12</td>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Jan 2027</th><td class=\"n\">5</td>"));
  EXPECT_TRUE(Holds(page, "Calls by weekday and hour, over the history (the board's clock)"));
  EXPECT_EQ(Count(page, "<tr><th scope=\"row\">Mon</th>"), 1u);
  EXPECT_TRUE(Holds(page, "The busiest day: 2026-12-23, with 16 calls."));
}

}  // namespace
}  // namespace quorlen
