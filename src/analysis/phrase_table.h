#ifndef QUORLEN_ANALYSIS_PHRASE_TABLE_H_
#define QUORLEN_ANALYSIS_PHRASE_TABLE_H_

#include <array>
#include <string_view>

namespace quorlen {

// The counters of CallStats that phrases raise, in the order of the tests.
enum Counter : int {
  LocalLogons,
  Baud1200,
  Baud2400,
  Baud4800,
  Baud9600,
  Baud12000,
  Baud14400,
  Baud16800,
  Baud19200,
  Baud21600,
  Baud24000,
  Baud26400,
  Baud28800,
  Baud38400,
  Baud57600,
  TimeLimitExceeded,
  FilesDownloaded,
  MessagesEntered,
  DoorsExecuted,
  NewUsers,
  BulletinsRead,
  SysopPaged,
  DroppedCarriers,
  FilesUploaded,
  IncorrectPasswords,
  KeyboardTimeouts,
  Node1Calls,
  Node2Calls,
  Node3Calls,
  Node4Calls,
  Node5Calls,
  LockedOutCalls,
  DoorBulletinsRead,
  BadUploads,
  DaysLogged,
  AsciiCalls,
  AnsiCalls,
  RipCalls,
  kCounterCount
};

struct Phrase {
  std::string_view text;
  Counter counter;
  // A connect rate counts only where no digit follows it: "at 1200" is not in "at 12000".
  bool rate;
};

extern const std::array<Phrase, kCounterCount> kPhrases;

// A line that holds the record marker is a record of a caller logging off.
inline constexpr std::string_view kRecordMarker = "logged off at";

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_PHRASE_TABLE_H_
