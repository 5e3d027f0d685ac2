#ifndef QUORLEN_ANALYSIS_CALENDAR_H_
#define QUORLEN_ANALYSIS_CALENDAR_H_

#include <string>
#include <string_view>

namespace quorlen {

// The calendar of the log's dates: the civil (Gregorian) calendar, the years 1980 to 2079 that a
// two-digit year stands for.

// The year that a record's two-digit year stands for: 19YY for YY of 80 and more, 20YY below.
constexpr int YearOfTwoDigits(int yy) { return yy >= 80 ? 1900 + yy : 2000 + yy; }

int DaysInMonth(int year, int month);

// "1994-08-26", ISO 8601's way, which sorts as the days do.
std::string IsoDateText(int year, int month, int day);

// A record's "MM-DD-YY" in ISO 8601, or empty where the text is no calendar date; and back,
// "08-26-94" for "1994-08-26" (empty for a text that is not ten bytes).
std::string IsoDate(std::string_view shown_date);
std::string ShownDateOfIso(std::string_view iso);

// The days since 1970-01-01 of a date in ISO 8601, and the date of such a number: for counting the
// calendar days between two dates.
int DayNumber(std::string_view iso);
std::string DateOfDayNumber(int day);

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_CALENDAR_H_
