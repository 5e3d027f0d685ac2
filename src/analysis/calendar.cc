/*
 * Converts dates between a record's "MM-DD-YY", ISO 8601 text and a running count of days. IsoDate
 * is where input is checked, and it answers with empty text for anything that is no date. The
 * readers of ISO text take its digits as given, so their input should come from IsoDate or
 * IsoDateText.
 */
#include "analysis/calendar.h"

#include <cstdio>

#include "base/ascii.h"

namespace quorlen {

namespace {

// The caller makes sure that at + 1 lies inside the text. -1 marks a non-digit, outside the 0 to
// 99 of a real result.
int TwoDigits(std::string_view text, std::size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string IsoDateText(int year, int month, int day) {
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return iso;
}

std::string IsoDate(std::string_view shown) {
  if (shown.size() != 8 || shown[2] != '-' || shown[5] != '-') return {};
  const int month = TwoDigits(shown, 0), day = TwoDigits(shown, 3), yy = TwoDigits(shown, 6);
  // Tested before use: a yy of -1 would pass for 1999, and the month indexes the table in
  // DaysInMonth.
  if (month < 1 || month > 12 || yy < 0) return {};
  const int year = YearOfTwoDigits(yy);
  if (day < 1 || day > DaysInMonth(year, month)) return {};
  return IsoDateText(year, month, day);
}

std::string ShownDateOfIso(std::string_view iso) {
  if (iso.size() != 10) return {};
  std::string shown = "MM-DD-YY";
  iso.copy(shown.data(), 2, 5);
  iso.copy(shown.data() + 3, 2, 8);
  iso.copy(shown.data() + 6, 2, 2);
  return shown;
}

// As in Howard Hinnant's days_from_civil. Called for every day of a long history: the digits are
// read where they stand.
int DayNumber(std::string_view iso) {
  int year = TwoDigits(iso, 0) * 100 + TwoDigits(iso, 2);
  const int month = TwoDigits(iso, 5);
  const int day = TwoDigits(iso, 8);
  // Years are counted from March, so that a leap day comes last: 1970-01-01 falls in year 1969,
  // era 4, day 306, which gives 719468 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const int era = year / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// As in Howard Hinnant's civil_from_days.
std::string DateOfDayNumber(int number) {
  number += 719468;
  const int era = number / 146097;
  const int day_of_era = number - era * 146097;
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the (153 * m + 2) / 5 of DayNumber, with March as month 0: day 306 gives 1532 / 153 =
  // 10, January.
  const int shifted_month = (5 * day_of_year + 2) / 153;
  const int day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int month = shifted_month + (shifted_month < 10 ? 3 : -9);
  const int year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return IsoDateText(year, month, day);
}

}  // namespace quorlen
