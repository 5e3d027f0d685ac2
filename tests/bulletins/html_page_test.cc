// The web page from its pieces: the screen drawn from the ANSI bulletin's bytes, cell runs by
// colour; the charts' bars carrying their counts; the figures table; and the board's own bytes
// kept text wherever they stand.
#include "bulletins/html_page.h"

#include <gtest/gtest.h>

#include "support/bulletin_inputs.h"

namespace quorlen {
namespace {

std::string Page(const BulletinInputs& in, const CallStats& stats, std::string_view ansi) {
  std::string page;
  for (const std::string& line : HtmlPageLines(in, stats, ansi, {})) page += line + "\n";
  return page;
}

bool Holds(const std::string& page, const std::string& piece) {
  return page.find(piece) != std::string::npos;
}

TEST(HtmlPage, ScreenChartsAndFiguresShowWhatTheBulletinAndTheCountsSay) {
  BulletinInputs in = testing::SampleInputs(4);
  in.title_name = "<b>&\"Board\"</b>";
  CallStats stats;
  stats.counters[kBaud2400] = 7;
  stats.counters[kLockedOutCalls] = 2;
  stats.hour_calls[13] = 7;
  in.fields.total_calls = 7;
  // Cleared in grey on black, then "A" in bright yellow and "B" blinking red on blue, a colour
  // that holds for the box character on row 2.
  const std::string ansi =
      "\x1b@CLS@\r\n\x1b[40m\x1b[2J\x1b[0;1;33mA\x1b[0;5;31;44mB\r\n\x1b[2H\xC9\r\n"
      "\x1b[35H\x1b[0m@PAUSE@\r\n";
  const std::string page = Page(in, stats, ansi);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
  EXPECT_TRUE(Holds(page, "<title>&lt;b&gt;&amp;&quot;Board&quot;&lt;/b&gt;</title>"));
  EXPECT_FALSE(Holds(page, "<b>&"));
  // The screen: 35 rows of 78 cells, each run of one colour a span.
  EXPECT_TRUE(Holds(page,
                    "<span class=\"row\"><span class=\"f14 g0\">A</span><span class=\"f4 "
                    "g1 k\">B</span><span class=\"f7 g0\">" +
                        std::string(76, ' ') + "</span></span>\n"));
  EXPECT_TRUE(Holds(page,
                    "<span class=\"row\"><span class=\"f4 g1 k\">\xE2\x95\x94</span><span "
                    "class=\"f7 g0\">" +
                        std::string(77, ' ') + "</span></span>\n"));
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = page.find("<span class=\"row\">", at)) != std::string::npos;
       ++at) {
    ++rows;
  }
  EXPECT_EQ(rows, 35u);
  EXPECT_FALSE(Holds(page, "@PAUSE@"));
  EXPECT_FALSE(Holds(page, "@CLS@"));
  // The charts: each bar carries its count.
  EXPECT_TRUE(Holds(page, "data-count=\"7\" x=\"524\""));  // hour 13
  EXPECT_TRUE(Holds(page, "<title>2400: 7</title>"));
  // The figures, each on its row.
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Total calls</th><td class=\"n\">7</td></tr>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Calls per day</th><td class=\"n\">33.33</td>"));
  EXPECT_TRUE(Holds(page, "<tr><th scope=\"row\">Calls at 2400 baud</th><td class=\"n\">7</td>"));
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">Calls by locked-out and deleted users</th><td "
                    "class=\"n\">2</td></tr>"));
  EXPECT_TRUE(Holds(page,
                    "<tr><th scope=\"row\">Calls from 13:00 to 13:59</th><td "
                    "class=\"n\">7</td></tr>"));
  for (const char* outside : {"<script", "http://", "https://", " src=", "<link"}) {
    EXPECT_FALSE(Holds(page, outside)) << outside;
  }
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
}

}  // namespace
}  // namespace quorlen
