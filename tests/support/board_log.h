#ifndef QUORLEN_TESTS_SUPPORT_BOARD_LOG_H_
#define QUORLEN_TESTS_SUPPORT_BOARD_LOG_H_

#include <cstdio>
#include <random>
#include <string>

#include "analysis/calendar.h"

namespace quorlen::testing {

// A board's log as its software writes it, a day at a time from the first date: a few calls a day,
// the day's first marked, now and then a call across midnight, and a call still on line at the
// end.
inline std::string BoardLog(int days, int seed = 1, const char* first_date = "1994-08-01") {
  static const char* const kNames[] = {"JOHN SMITH", "MARY JONES", "DAVE WILSON", "ANN LEE"};
  std::mt19937 random(static_cast<unsigned>(seed));
  std::string log;
  char stamp[64];
  const auto line = [&](int minute, const std::string& text) {
    const int day = minute / 1440;
    const std::string date = DateOfDayNumber(DayNumber(first_date) + day);
    std::snprintf(stamp, sizeof stamp, "%s-%s-%s %02d:%02d", date.substr(5, 2).c_str(),
                  date.substr(8, 2).c_str(), date.substr(2, 2).c_str(), minute % 1440 / 60,
                  minute % 60);
    log += std::string(stamp) + "  " + text + "\r\n";
  };
  int minute = 20;
  for (int day = 0; day < days; ++day) {
    bool first = true;
    for (; minute < (day + 1) * 1440 - 20; minute += 90 + static_cast<int>(random() % 200)) {
      const std::string name = kNames[random() % 4];
      line(minute, "Connect at " + std::string(random() % 2 ? "2400" : "28800") + " baud on Node " +
                       std::to_string(1 + random() % 3));
      if (first) line(minute, "Call 1 for the Day.");
      first = false;
      line(minute, name + " on line");
      for (int n = static_cast<int>(random() % 4); n > 0; --n) {
        line(minute + 1, random() % 2 ? "Downloaded QUORL21.ZIP" : "Entered message to ALL");
      }
      const int end = minute + 2 + static_cast<int>(random() % 50);
      line(end, name + " logged off at " + std::string(stamp, 8) + " " + std::string(stamp + 9, 5) +
                    ".");
    }
  }
  line(minute, "Connect at 2400 baud on Node 1");
  line(minute, "ANN LEE on line");
  line(minute + 1, "Downloaded DOOM19S.ZIP");
  return log;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_BOARD_LOG_H_
