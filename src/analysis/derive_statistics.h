#ifndef QUORLEN_ANALYSIS_DERIVE_STATISTICS_H_
#define QUORLEN_ANALYSIS_DERIVE_STATISTICS_H_

#include <array>
#include <string>

#include "analysis/call_stats.h"

namespace quorlen {

// Display fields 30 to 53 hold the calls by hour: field 30 + h holds hour h.
inline constexpr int kHourFields = 30;

// Every figure the bulletins print, turned into text once so that both print the same bytes.
struct DerivedFields {
  float total_calls = 0;
  std::array<std::string, 64> display_field;  // fields 1 to 63 of five bytes; [0] and [55] unused
  float per_day = 0;                          // the calls per day and per hour, as numbers
  float per_hour = 0;
  std::string per_day_text;   // five bytes
  std::string per_hour_text;  // four bytes
  bool has_days = false;      // whether the log holds a day to divide by, and the four are set

  const std::string& operator[](int field) const { return display_field[field]; }
};

// The field rule: the number text without its leading blanks, cut or filled to the width. A figure
// whose whole part is wider than the field is written in thousands ("123K") or millions ("16M"),
// and a figure below 1 that would print with an exponent is written with its leading zeros
// (".0416"), so that the cut never leaves a wrong figure.
std::string FigureField(float value, std::size_t width);

// Every field but the calls per day and per hour, which a log without a day cannot give.
DerivedFields DeriveCounts(const CallStats& stats);
// The calls per day and per hour too. Raises error 11 (or 6 when no call was made either) when the
// log holds no "Call 1 for the Day." line.
void DerivePerDay(const CallStats& stats, DerivedFields& fields);
DerivedFields DeriveStatistics(const CallStats& stats);

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_DERIVE_STATISTICS_H_
