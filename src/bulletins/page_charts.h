#ifndef QUORLEN_BULLETINS_PAGE_CHARTS_H_
#define QUORLEN_BULLETINS_PAGE_CHARTS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// The web page's charts: boxes of the page's own text size, so that their labels stay apart and
// readable at any width, each with the figures it draws in a table or in words beside it.

struct Bar {
  std::string label;  // where the bar is named
  float count;
  std::string axis_label;  // under a column; none where empty
  bool part = false;       // a count not complete yet: today's, up to the log's last record
};

// A chart of a few bars as a table: a row for each bar, its name, the bar and its count, so that
// it reads as a table too.
std::vector<std::string> RowChart(std::string_view id, std::string_view label_heading,
                                  std::span<const Bar> bars);

// A chart of many bars side by side, one picture, with a scale from zero to a round number; what
// each bar stands for is in the table that follows it. `note` says what the chart alone does not.
std::vector<std::string> ColumnChart(std::string_view name, std::string_view axis,
                                     std::span<const Bar> bars, std::string_view note = {});

// The top of a scale for counts up to `most`: the least of 2 or 5 times a power of ten, or that
// power, at or above it (2 at least), so that its half is a whole number too.
float ScaleTop(float most);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_PAGE_CHARTS_H_
