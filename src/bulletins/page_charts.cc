/*
 * Turns counted bars into lines of HTML, as a table of rows or as a picture of columns. Both
 * charts take the largest count first and give each bar a length in percent of a scale: the rows'
 * scale is that count itself, the columns' a rounded one from ScaleTop. Labels, headings and notes
 * go into the markup as they stand, so they must already be HTML text.
 */
#include "bulletins/page_charts.h"

#include <algorithm>
#include <cstdio>

#include "bulletins/web_text.h"

namespace quorlen {

namespace {

// A bar's length as a share of the scale's, in percent.
std::string Share(float count, float scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(count / scale) * 100);
  return text;
}

float Most(std::span<const Bar> bars) {
  // Starting from 1 keeps Share from dividing by zero when there are no bars or all counts are
  // zero.
  float most = 1;
  for (const Bar& bar : bars) most = std::max(most, bar.count);
  return most;
}

}  // namespace

// The loop stops at the first power whose tenfold reaches `most`, then the smallest step that
// covers it wins: 130 gives power 100 and a top of 200, while exactly 100 gives power 10 and a top
// of 100.
float ScaleTop(float most) {
  double power = 1;
  while (power * 10 < most) power *= 10;
  for (const double step : {2.0, 5.0, 10.0}) {
    if (step * power >= most) return static_cast<float>(step * power);
  }
  return static_cast<float>(power * 10);
}

std::vector<std::string> RowChart(std::string_view id, std::string_view label_heading,
                                  std::span<const Bar> bars) {
  std::vector<std::string> lines = {
      "<table class=\"rows\" aria-labelledby=\"" + std::string(id) + "\">",
      "<thead><tr><th scope=\"col\">" + std::string(label_heading) +
          "</th><th scope=\"col\">Calls</th></tr></thead>",
      "<tbody>",
  };
  const float most = Most(bars);
  for (const Bar& bar : bars) {
    const std::string count = WholeNumber(bar.count);
    // The longest bar takes 70% of the cell, which leaves room for the count after it; 30 calls
    // where the most is 120 make 25.00% * .7, or 17.5%.
    lines.push_back("<tr><th scope=\"row\">" + bar.label + "</th><td><span class=\"bar\" style=\"" +
                    "width:calc(" + Share(bar.count, most) + " * .7)\" data-count=\"" + count +
                    "\"></span>" + count + "</td></tr>");
  }
  lines.push_back("</tbody>");
  lines.push_back("</table>");
  return lines;
}

std::vector<std::string> ColumnChart(std::string_view name, std::string_view axis,
                                     std::span<const Bar> bars, std::string_view note) {
  const float top = ScaleTop(Most(bars));
  // The plot and the ticks carry the same number of bars, so that both can be divided alike.
  const std::string columns = "style=\"--bars:" + std::to_string(bars.size()) + "\"";
  std::vector<std::string> lines = {
      "<div class=\"columns\" role=\"img\" aria-label=\"" + std::string(name) + "\">",
      "<div class=\"scale\"><span>" + WholeNumber(top) + "</span><span>" + WholeNumber(top / 2) +
          "</span><span>0</span></div>",
      "<div class=\"plot\" " + columns + ">",
  };
  for (const Bar& bar : bars) {
    const std::string count = WholeNumber(bar.count);
    lines.push_back("<span class=\"bar" + std::string(bar.part ? " part" : "") +
                    "\" style=\"height:" + Share(bar.count, top) + "\" data-count=\"" + count +
                    "\" title=\"" + bar.label + ": " + count + (bar.part ? " so far" : "") +
                    "\"></span>");
  }
  lines.push_back("</div>");
  std::string ticks = "<div class=\"ticks\" " + columns + ">";
  // A bar without an axis label still gets its empty span, or the later labels would move away
  // from their columns.
  for (const Bar& bar : bars) ticks += "<span>" + bar.axis_label + "</span>";
  lines.push_back(ticks + "</div>");
  lines.push_back("<p class=\"axis\">" + std::string(axis) + "</p>");
  if (!note.empty()) lines.push_back("<p class=\"axis\">" + std::string(note) + "</p>");
  lines.push_back("</div>");
  return lines;
}

}  // namespace quorlen
