#ifndef QUORLEN_ANALYSIS_COUNTERS_H_
#define QUORLEN_ANALYSIS_COUNTERS_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace quorlen {

// The counters of CallStats that phrases raise, in the order of the tests.
enum Counter : int {
  kLocalLogons,
  kBaud1200,
  kBaud2400,
  kBaud4800,
  kBaud9600,
  kBaud12000,
  kBaud14400,
  kBaud16800,
  kBaud19200,
  kBaud21600,
  kBaud24000,
  kBaud26400,
  kBaud28800,
  kBaud38400,
  kBaud57600,
  kTimeLimitExceeded,
  kFilesDownloaded,
  kMessagesEntered,
  kDoorsExecuted,
  kNewUsers,
  kBulletinsRead,
  kSysopPaged,
  kDroppedCarriers,
  kFilesUploaded,
  kIncorrectPasswords,
  kKeyboardTimeouts,
  kNode1Calls,
  kNode2Calls,
  kNode3Calls,
  kNode4Calls,
  kNode5Calls,
  kLockedOutCalls,
  kDoorBulletinsRead,
  kBadUploads,
  kDaysLogged,
  kAsciiCalls,
  kAnsiCalls,
  kRipCalls,
  kCounterCount
};

// The phrases of a counter: one, or two that each raise it.
struct Phrases {
  constexpr Phrases(std::string_view first, std::string_view second = "") : texts{first, second} {}
  constexpr const std::string_view* begin() const { return texts.data(); }
  constexpr const std::string_view* end() const { return texts.data() + texts.size(); }
  std::array<std::string_view, 2> texts;
};

// One counter: what raises it, and how the outputs beside the bulletins know it. Everything else
// (the phrases the scan looks for, the connect rates summed into the total calls, the JSON file's
// members, the page's figures, the history's columns) is read from the table below.
struct CounterRow {
  Counter counter;
  // Each raises the counter once for a line that holds it, compared byte for byte.
  Phrases phrases;
  // A connect rate: counted only where no digit follows it ("at 1200" is not in "at 12000"), and
  // a part of the total calls.
  bool rate;
  // Its stable name, the same from one version to the next: the JSON file's member and the
  // history file's column.
  std::string_view name;
  // Its row in the page's table of figures (1 first, after the totals) and its words there; 0
  // where the page does not show it.
  int page_row;
  std::string_view label;
};

inline constexpr bool kRate = true;
inline constexpr bool kEvent = false;

// clang-format off
inline constexpr std::array<CounterRow, kCounterCount> kCounters = {{
//  counter               phrases                               kind    stable name              row    label on the page
    {kLocalLogons,        {"at 0 baud"},                        kEvent, "local_logons",          15,    "Local logons"},
    {kBaud1200,           {"at 1200"},                          kRate,  "baud_1200",             1,     "Calls at 1200 baud"},
    {kBaud2400,           {"at 2400"},                          kRate,  "baud_2400",             2,     "Calls at 2400 baud"},
    {kBaud4800,           {"at 4800"},                          kRate,  "baud_4800",             3,     "Calls at 4800 baud"},
    {kBaud9600,           {"at 9600"},                          kRate,  "baud_9600",             4,     "Calls at 9600 baud"},
    {kBaud12000,          {"at 12000"},                         kRate,  "baud_12000",            5,     "Calls at 12000 baud"},
    {kBaud14400,          {"at 14400"},                         kRate,  "baud_14400",            6,     "Calls at 14400 baud"},
    {kBaud16800,          {"at 16800"},                         kRate,  "baud_16800",            7,     "Calls at 16800 baud"},
    {kBaud19200,          {"at 19200"},                         kRate,  "baud_19200",            8,     "Calls at 19200 baud"},
    {kBaud21600,          {"at 21600"},                         kRate,  "baud_21600",            9,     "Calls at 21600 baud"},
    {kBaud24000,          {"at 24000"},                         kRate,  "baud_24000",            10,    "Calls at 24000 baud"},
    {kBaud26400,          {"at 26400"},                         kRate,  "baud_26400",            11,    "Calls at 26400 baud"},
    {kBaud28800,          {"at 28800"},                         kRate,  "baud_28800",            12,    "Calls at 28800 baud"},
    {kBaud38400,          {"at 38400"},                         kRate,  "baud_38400",            13,    "Calls at 38400 baud"},
    {kBaud57600,          {"at 57600"},                         kRate,  "baud_57600",            14,    "Calls at 57600 baud"},
    {kTimeLimitExceeded,  {"Exceeded log on"},                  kEvent, "time_limit_exceeded",   26,    "Exceeded time limit"},
    {kFilesDownloaded,    {"Downloaded"},                       kEvent, "files_downloaded",      32,    "Files downloaded"},
    {kMessagesEntered,    {"Entered message"},                  kEvent, "messages_entered",      34,    "Messages entered"},
    {kDoorsExecuted,      {"Executed door"},                    kEvent, "doors_executed",        36,    "Doors executed"},
    {kNewUsers,           {"NEW USER added"},                   kEvent, "new_users",             31,    "New users"},
    {kBulletinsRead,      {"Read Bulletin"},                    kEvent, "bulletins_read",        35,    "Bulletins read"},
    {kSysopPaged,         {"Requested chat"},                   kEvent, "sysop_paged",           30,    "SysOp paged"},
    {kDroppedCarriers,    {"Loss of carrier"},                  kEvent, "dropped_carriers",      24,    "Dropped carriers"},
    {kFilesUploaded,      {"Uploaded file"},                    kEvent, "files_uploaded",        33,    "Files uploaded"},
    {kIncorrectPasswords, {"Incorrect password"},               kEvent, "incorrect_passwords",   25,    "Incorrect passwords"},
    {kKeyboardTimeouts,   {"Keyboard input"},                   kEvent, "keyboard_timeouts",     27,    "Keyboard time-outs"},
    {kNode1Calls,         {"baud on Node 1"},                   kEvent, "node_1_calls",          16,    "Node 1 calls"},
    {kNode2Calls,         {"baud on Node 2"},                   kEvent, "node_2_calls",          17,    "Node 2 calls"},
    {kNode3Calls,         {"baud on Node 3"},                   kEvent, "node_3_calls",          18,    "Node 3 calls"},
    {kNode4Calls,         {"baud on Node 4"},                   kEvent, "node_4_calls",          19,    "Node 4 calls"},
    {kNode5Calls,         {"baud on Node 5"},                   kEvent, "node_5_calls",          20,    "Node 5 calls"},
    {kLockedOutCalls,     {"previously locked out or deleted"}, kEvent, "locked_out_calls",      28,    "Calls by locked-out and deleted users"},
    {kDoorBulletinsRead,  {"Read Door Bulletin"},               kEvent, "door_bulletins_read",   37,    "Door bulletins read"},
    {kBadUploads,         {"bad file"},                         kEvent, "bad_uploads",           29,    "Bad uploads attempted"},
    {kDaysLogged,         {"Call 1 for the Day."},              kEvent, "days_logged",           0,     ""},
    {kAsciiCalls,         {"ASCII graphics mode"},              kEvent, "ascii_calls",           21,    "ASCII mode"},
    {kAnsiCalls,          {"ANSI graphics mode"},               kEvent, "ansi_calls",            22,    "ANSI mode"},
    {kRipCalls,           {"RIPScrip graphics mode"},           kEvent, "ripscrip_calls",        23,    "RIPScrip mode"},
}};
// clang-format on

// The table is whole: a row for each counter, in the counters' order, each name its own, and each
// row of the page one counter's alone.
constexpr bool CounterTableIsWhole() {
  for (std::size_t row = 0; row < kCounters.size(); ++row) {
    const CounterRow& counter = kCounters[row];
    if (counter.counter != static_cast<Counter>(row) || counter.name.empty()) return false;
    if (counter.phrases.texts[0].empty() || (counter.page_row == 0) != counter.label.empty())
      return false;
    for (std::size_t other = 0; other < row; ++other) {
      if (kCounters[other].name == counter.name) return false;
      if (counter.page_row != 0 && kCounters[other].page_row == counter.page_row) return false;
    }
  }
  return true;
}
static_assert(CounterTableIsWhole(), "a counter is missing, out of order or named twice");

// A phrase of the table, with the counter it raises, as the scan looks for it.
struct Phrase {
  std::string_view text;
  Counter counter;
  bool rate;
};

constexpr std::size_t CountPhrases() {
  std::size_t count = 0;
  for (const CounterRow& row : kCounters) {
    for (const std::string_view phrase : row.phrases) count += phrase.empty() ? 0 : 1;
  }
  return count;
}
inline constexpr std::size_t kPhraseCount = CountPhrases();

constexpr std::array<Phrase, kPhraseCount> ListPhrases() {
  std::array<Phrase, kPhraseCount> phrases{};
  std::size_t next = 0;
  for (const CounterRow& row : kCounters) {
    for (const std::string_view phrase : row.phrases) {
      if (!phrase.empty()) phrases[next++] = {phrase, row.counter, row.rate};
    }
  }
  return phrases;
}
// Every phrase of the table, in the order of the tests.
inline constexpr std::array<Phrase, kPhraseCount> kPhrases = ListPhrases();

// A line that holds the record marker is a record of a caller logging off.
inline constexpr std::string_view kRecordMarker = "logged off at";

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_COUNTERS_H_
