#ifndef QUORLEN_TESTS_SUPPORT_HOST_REASONS_H_
#define QUORLEN_TESTS_SUPPORT_HOST_REASONS_H_

#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorlen::testing {

// The host system's own words for the failures that the tests provoke, as a diagnostic line
// quotes them after the file's name.
struct HostReasons {
  std::string missing_file;
  std::string missing_directory;
  std::string directory_opened;
};

#if defined(_WIN32)
// The system's message for the error, without the full stop and line end it ends with.
inline std::string SystemText(DWORD error) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string message(text);
  while (!message.empty() && std::string("\r\n .").find(message.back()) != std::string::npos) {
    message.pop_back();
  }
  return message;
}

inline const HostReasons& Reasons() {
  static const HostReasons reasons{SystemText(ERROR_FILE_NOT_FOUND),
                                   SystemText(ERROR_PATH_NOT_FOUND),
                                   SystemText(ERROR_ACCESS_DENIED)};
  return reasons;
}
#else
inline const HostReasons& Reasons() {
  static const HostReasons reasons{"No such file or directory", "No such file or directory",
                                   "Is a directory"};
  return reasons;
}
#endif

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_HOST_REASONS_H_
