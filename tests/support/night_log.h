#ifndef QUORLEN_TESTS_SUPPORT_NIGHT_LOG_H_
#define QUORLEN_TESTS_SUPPORT_NIGHT_LOG_H_

#include <string>

namespace quorlen::testing {

// A call of a night: its connection, the day's first call and its record.
inline const std::string kLog =
    "Connect at 2400 baud on Node 1\r\n"
    "Call 1 for the Day.\r\n"
    "BOB logged off at 08-26-94 13:05.\r\n";

inline const std::string kBanner =
    "Quorlen (V 2.1)     August 26, 1994\r\n"
    "Caller-Log Statistics Bulletin Maker\r\n"
    "Writes MONO and ANSI statistics bulletins for your BBS\r\n";
inline const std::string kNoDate = "Reading Data From:  \r\n\r\n";
// The redirected screen of a run over kLog.
inline const std::string kScreenOfLog =
    kBanner + kNoDate + kNoDate +
    "Log Start Date Is:\r\n08-26-94\r\nReading Data From:  \r\n"
    "08-26-94\r\nCreating MONO Bulletin!\r\nCreating ANSI Bulletin!\r\n";

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_NIGHT_LOG_H_
