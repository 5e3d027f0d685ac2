#ifndef QUORLEN_DRIVER_OPTIONS_H_
#define QUORLEN_DRIVER_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace quorlen {

// A period's bulletins: the last `days` days of the history, or all of it where none are given.
struct PeriodBulletins {
  std::string asked;  // as typed: "30", "all"
  std::optional<int> days;
  std::string mono_path;
  std::string ansi_path;
};

// What the command line asks for: the options, which come first, then the caller log's path.
struct Options {
  bool quiet = false;                    // nothing on standard output; diagnostics still told
  std::string html_path;                 // the web page beside the bulletins, if any
  std::string json_path;                 // the JSON file beside the bulletins, if any
  std::string history_path;              // the board's history, kept across logs, if any
  std::vector<PeriodBulletins> periods;  // bulletins over periods of the history
  std::vector<std::string> log_words;    // the words of the caller log's path, the command tail
};

// Reads the options. --help and --version are answered here, and an argument that looks like an
// option but is none, or a missing caller log, is refused in one line; the exit status of such
// an answer is returned, and nothing when the run goes ahead. "--" ends the options.
std::optional<int> ReadOptions(const std::vector<std::string>& arguments, Host& host,
                               Options& options);

// What to tell with a caller log that is not found, where its words show that an option was
// meant, or nothing. The path is all the words after the options, as DOS's command tail is, so an
// option typed after the log is part of it, and on Windows a /X that is no option is a path.
std::string HintForALogNotFound(const std::vector<std::string>& log_words);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_OPTIONS_H_
