/*
 * Checks how a log's counts become fixed-width text fields. FigureField is tested alone first, at
 * widths of five and four characters. The later tests fill a CallStats by hand, pass it to
 * DeriveStatistics and compare the fields with literal texts or with what FigureField gives, so
 * they lean on the first two tests. A CallStats needs a logged day before it can be derived, since
 * the averages divide by the days; the last test leaves it out to see the RunError.
 */
#include "analysis/derive_statistics.h"

#include <gtest/gtest.h>

#include "base/run_error.h"

namespace quorlen {
namespace {

// The text is cut to the width, not rounded, and filled with spaces on the right: 137 / 3 is
// 45.666..., which gives "45.66" and "45.6". A point that falls on the last place stays, as in
// "142." for 1000 / 7.
TEST(FigureField, KeepsTheFieldRuleBytes) {
  const struct {
    float value;
    const char* five;
    const char* four;
  } cases[] = {
      {0, "0    ", "0   "},           {42, "42   ", "42  "},         {9999, "9999 ", "9999"},
      {99999, "99999", "99K "},       {12345, "12345", "12K "},      {100.0f / 3, "33.33", "33.3"},
      {100.0f / 72, "1.388", "1.38"}, {137.0f / 3, "45.66", "45.6"}, {0.5f, ".5   ", ".5  "},
      {1000.0f / 7, "142.8", "142."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FigureField(c.value, 5), c.five) << c.value;
    EXPECT_EQ(FigureField(c.value, 4), c.four) << c.value;
  }
}

// The unit depends on the width as well as the value: 1234567 fits five characters as "1234K", but
// four have no room for that and give "1M  ". 16777216 needs millions even in five, since "16777K"
// has six.
TEST(FigureField, NeverPrintsAWrongFigure) {
  const struct {
    float value;
    const char* five;
    const char* four;
  } cases[] = {
      // Below 1 in exponent form: written with its leading zeros before the cut.
      {1.0f / 24, ".0416", ".041"},
      {1.5e-7f, ".0000", ".000"},
      // A whole part wider than the field: thousands, or millions, cut toward zero.
      {123456, "123K ", "123K"},
      {999999, "999K ", "999K"},
      {1234567, "1234K", "1M  "},
      {10000, "10000", "10K "},
      {16777216, "16M  ", "16M "},
      {123456.7f, "123K ", "123K"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FigureField(c.value, 5), c.five) << c.value;
    EXPECT_EQ(FigureField(c.value, 4), c.four) << c.value;
  }
}

// Each value is assigned, not added, so a counter named twice keeps the last one.
CallStats WithCounts(std::initializer_list<std::pair<Counter, float>> counts) {
  CallStats stats;
  for (const auto& [counter, value] : counts) stats.counters[counter] = value;
  return stats;
}

TEST(DeriveStatistics, TotalAndQuotients) {
  DerivedFields fields = DeriveStatistics(
      WithCounts({{kBaud2400, 60}, {kBaud14400, 40}, {kLocalLogons, 7}, {kDaysLogged, 3}}));
  // 60 + 40 calls by rate; the 7 local logons have a field of their own and stay out of the total.
  EXPECT_EQ(fields[1], "100  ");
  EXPECT_EQ(fields[2], "7    ");
  // 100 calls over 3 days are 33.33 a day, and over 3 * 24 = 72 hours 1.388 an hour, cut to four
  // characters.
  EXPECT_EQ(fields.per_day_text, "33.33");
  EXPECT_EQ(fields.per_hour_text, "1.38");
  fields = DeriveStatistics(WithCounts({{kBaud1200, 50}, {kDaysLogged, 2}}));
  EXPECT_EQ(fields.per_day_text, "25   ");
  EXPECT_EQ(fields.per_hour_text, "1.04");
  fields = DeriveStatistics(WithCounts({{kBaud9600, 1}, {kDaysLogged, 1}}));
  EXPECT_EQ(fields.per_day_text, "1    ");
  EXPECT_EQ(fields.per_hour_text, ".041");
}

TEST(DeriveStatistics, TotalIsTheExactSumRoundedOnce) {
  // Added one by one in single precision the two ones would be lost.
  const DerivedFields fields = DeriveStatistics(
      WithCounts({{kBaud1200, 16777216}, {kBaud2400, 1}, {kBaud4800, 1}, {kDaysLogged, 1}}));
  // Just above 2^24 a float holds only even whole numbers: 16777216 + 1 rounds back to 16777216,
  // while the full sum fits exactly.
  EXPECT_EQ(fields.total_calls, 16777218.0f);
}

TEST(DeriveStatistics, EveryFieldHasItsSource) {
  // Field n's source holds n, so that each field shows its own number.
  const std::pair<int, Counter> sources[] = {
      {2, kLocalLogons},        {3, kNode1Calls},
      {4, kNode2Calls},         {5, kNode3Calls},
      {6, kBaud1200},           {7, kBaud2400},
      {8, kBaud4800},           {9, kBaud9600},
      {10, kBaud12000},         {11, kBaud14400},
      {12, kBaud16800},         {13, kBaud19200},
      {14, kBaud38400},         {15, kBaud57600},
      {16, kDroppedCarriers},   {17, kIncorrectPasswords},
      {18, kTimeLimitExceeded}, {19, kKeyboardTimeouts},
      {20, kLockedOutCalls},    {21, kSysopPaged},
      {22, kNewUsers},          {23, kNode4Calls},
      {24, kFilesDownloaded},   {25, kFilesUploaded},
      {26, kMessagesEntered},   {27, kBulletinsRead},
      {28, kDoorsExecuted},     {29, kDoorBulletinsRead},
      {54, kBadUploads},        {56, kAsciiCalls},
      {57, kAnsiCalls},         {58, kRipCalls},
      {59, kBaud21600},         {60, kBaud24000},
      {61, kBaud26400},         {62, kBaud28800},
      {63, kNode5Calls},
  };
  CallStats stats;
  for (const auto& [field, counter] : sources) stats.counters[counter] = static_cast<float>(field);
  // Hours 0 to 23 are the sources of fields 30 to 53.
  for (int hour = 0; hour < 24; ++hour) stats.hour_calls[hour] = static_cast<float>(30 + hour);
  // The averages need a day to divide by. This counter is no field's source, so it disturbs none
  // of the numbers set above.
  stats.counters[kDaysLogged] = 1;
  const DerivedFields fields = DeriveStatistics(stats);
  for (const auto& [field, counter] : sources)
    EXPECT_EQ(fields[field], FigureField(field, 5)) << field;
  for (int field = 30; field <= 53; ++field)
    EXPECT_EQ(fields[field], FigureField(field, 5)) << field;
  // The fourteen rates: fields 6 to 15 and 59 to 62.
  EXPECT_EQ(fields[1], "347  ");
  // The one number from 2 to 63 that neither the table nor the hours supply.
  EXPECT_EQ(fields[55], "");
}

TEST(DeriveStatistics, NoDayLoggedEndsWithADivisionError) {
  // Gives the number of the RunError thrown, or 0 where none was. The reason must also quote the
  // phrase that counts a day.
  const auto error_of = [](const CallStats& stats) {
    try {
      DeriveStatistics(stats);
    } catch (const RunError& error) {
      EXPECT_NE(error.reason().find("\"Call 1 for the Day.\""), std::string::npos);
      return error.number();
    }
    return 0;
  };
  EXPECT_EQ(error_of(WithCounts({{kBaud2400, 5}})), kDivisionByZero);
  // Local logons are not in the total, so this divides 0 by 0, an overflow, as the empty CallStats
  // does; the case before divides 5 by 0.
  EXPECT_EQ(error_of(WithCounts({{kLocalLogons, 5}})), kOverflow);
  EXPECT_EQ(error_of(CallStats{}), kOverflow);
}

}  // namespace
}  // namespace quorlen
