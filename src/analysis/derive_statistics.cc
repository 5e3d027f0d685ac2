/*
 * Turns the counters of a CallStats into the fixed-width texts of the bulletins. DeriveCounts adds
 * up the connect rates and fills the display fields through kFieldSource; DerivePerDay then
 * divides that total by the days logged, so it has to run second. Both format their numbers with
 * FigureField.
 */
#include "analysis/derive_statistics.h"

#include <cmath>

#include "base/run_error.h"
#include "runtime/number_text.h"
#include "runtime/single_arithmetic.h"
#include "runtime/text_fields.h"

namespace quorlen {

namespace {

// The sources of DisplayField 1 to 63; field 55 has none.
constexpr int kNoSource = -1;
// A source is one int of three kinds: a Counter from 0 up, an hour from kHour0 up, or a negative
// special. kHour0 must stay above the last counter, or Source would read an hour in its place.
constexpr int kTotalCalls = -2;
constexpr int kHour0 = 100;
// clang-format off
constexpr std::array<int, 64> kFieldSource = {
    kNoSource,         kTotalCalls,       kLocalLogons,       kNode1Calls,        kNode2Calls,
    kNode3Calls,        kBaud1200,          kBaud2400,          kBaud4800,          kBaud9600,
    kBaud12000,         kBaud14400,         kBaud16800,         kBaud19200,         kBaud38400,
    kBaud57600,         kDroppedCarriers,   kIncorrectPasswords, kTimeLimitExceeded, kKeyboardTimeouts,
    kLockedOutCalls,    kSysopPaged,        kNewUsers,          kNode4Calls,        kFilesDownloaded,
    kFilesUploaded,     kMessagesEntered,   kBulletinsRead,     kDoorsExecuted,     kDoorBulletinsRead,
    kHour0 + 0,        kHour0 + 1,        kHour0 + 2,        kHour0 + 3,        kHour0 + 4,
    kHour0 + 5,        kHour0 + 6,        kHour0 + 7,        kHour0 + 8,        kHour0 + 9,
    kHour0 + 10,       kHour0 + 11,       kHour0 + 12,       kHour0 + 13,       kHour0 + 14,
    kHour0 + 15,       kHour0 + 16,       kHour0 + 17,       kHour0 + 18,       kHour0 + 19,
    kHour0 + 20,       kHour0 + 21,       kHour0 + 22,       kHour0 + 23,       kBadUploads,
    kNoSource,         kAsciiCalls,        kAnsiCalls,         kRipCalls,          kBaud21600,
    kBaud24000,         kBaud26400,         kBaud28800,         kNode5Calls,
};
// clang-format on

std::size_t WholeDigits(float value) {
  return std::to_string(static_cast<long long>(std::fabs(value))).size();
}

// The figure cut toward zero in thousands, or in millions where the thousands do not fit.
std::string Scaled(float value, std::size_t width) {
  const auto whole = static_cast<long long>(std::fabs(value));
  const std::string sign = value < 0 ? "-" : "";
  // With a width of 5, 123456 becomes "123K"; 16777216 gives "16777K", six bytes, and so falls
  // through to "16M".
  std::string text = sign + std::to_string(whole / 1000) + "K";
  if (text.size() > width) text = sign + std::to_string(whole / 1000000) + "M";
  return text;
}

// The special and the hours are tested first, because what remains is used as an index into the
// counters. kNoSource must not come here; DeriveCounts skips it.
float Source(const CallStats& stats, float total_calls, int source) {
  if (source == kTotalCalls) return total_calls;
  if (source >= kHour0) return stats.hour_calls[source - kHour0];
  return stats.counters[source];
}

}  // namespace

std::string FigureField(float value, std::size_t width) {
  // Values below 1 are kept out, as scaling would cut them to "0K".
  if (std::fabs(value) >= 1 && WholeDigits(value) > width)
    return FitField(Scaled(value, width), width);
  std::string text = TrimLeadingBlanks(NumberText(value));
  // An exponent stands at the end of the text, where the cut to the width could drop it and leave
  // a number of another size.
  if (std::fabs(value) < 1 && text.find('E') != std::string::npos) {
    const DecimalDigits digits = SignificantDigits(value);
    text = (digits.negative ? "-" : "") + PlainDecimal(digits);
  }
  return FitField(text, width);
}

DerivedFields DeriveCounts(const CallStats& stats) {
  DerivedFields fields;
  double sum = 0;  // exact: fourteen counters of at most 2^24 each
  for (const CounterRow& row : kCounters) {
    if (row.rate) sum += stats[row.counter];
  }
  // The sum is rounded once, here, instead of at each addition. Local logons are no connect rate
  // and stay out of it.
  fields.total_calls = static_cast<float>(sum);
  for (int field = 1; field <= 63; ++field) {
    // A field without a source keeps its empty text.
    if (kFieldSource[field] == kNoSource) continue;
    fields.display_field[field] =
        FigureField(Source(stats, fields.total_calls, kFieldSource[field]), 5);
  }
  return fields;
}

void DerivePerDay(const CallStats& stats, DerivedFields& fields) {
  const double days = stats[kDaysLogged];
  // Tested before any per-day field is written, so has_days is still false when the error is
  // raised.
  if (days == 0) {
    // A log just rotated holds no call yet.
    RaiseZeroDivisor(fields.total_calls,
                     fields.total_calls == 0
                         ? "it holds no call yet (no \"Call 1 for the Day.\" line)"
                         : "it holds no \"Call 1 for the Day.\" line");
  }
  fields.per_day = DivideToSingle(fields.total_calls, days);
  // Divides the total afresh, so that the rounding of per_day does not carry over: 120 calls in 10
  // days give 12 a day and 120 / 240 = .5 an hour.
  fields.per_hour = DivideToSingle(fields.total_calls, days * 24);
  fields.per_day_text = FigureField(fields.per_day, 5);
  fields.per_hour_text = FigureField(fields.per_hour, 4);
  fields.has_days = true;
}

// An error from DerivePerDay loses the counts as well; a caller that wants them for a log without
// a day calls the two steps itself.
DerivedFields DeriveStatistics(const CallStats& stats) {
  DerivedFields fields = DeriveCounts(stats);
  DerivePerDay(stats, fields);
  return fields;
}

}  // namespace quorlen
