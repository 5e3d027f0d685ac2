#include "driver/options.h"

#include <string_view>

#include "base/run_error.h"

namespace quorlen {

namespace {

constexpr std::string_view kUsage =
    "Usage: quorlen [-q] [--html PAGE] [--json FILE] [--history FILE] CALLER.LOG\n"
    "Reads quorlen.cfg from the current directory and the BBS caller log named, and writes the\n"
    "MONO and ANSI statistics bulletins that quorlen.cfg names.\n"
    "\n"
    "  -q, --quiet    write nothing on standard output (failures are still told on standard\n"
    "                 error)\n"
    "  --html PAGE    also write the statistics as a web page: the ANSI bulletin's screen,\n"
    "                 charts of the calls by hour and by connect rate, and the figures\n"
    "  --json FILE    also write the figures as JSON\n"
    "  --history FILE keep the board's history in FILE, a CSV file of a row a day: the days of\n"
    "                 this log are added to those of the logs read before, each log once\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end the options: what follows is the caller log's path\n"
    "\n"
    "Exit status: 0 when both bulletins were written, and for --help and --version; 5 to 76, the\n"
    "number of the run-time error that ended the run, told on standard error; 130 after\n"
    "control-C, 143 and 129 when ended by SIGTERM and SIGHUP.\n"
    "\n"
    "More in man quorlen.\n";

// Windows programs answer /? with their help.
bool AsksForHelp(std::string_view word) {
#if defined(_WIN32)
  if (word == "/?") return true;
#endif
  return word == "--help" || word == "-h";
}

// The answer on standard output; an output that takes it not is a full disk.
int Answer(Host& host, std::string_view text) {
  if (host.WriteStandardOutput(text.data(), text.size())) return 0;
  host.WriteStandardError(DiagnosticLine(
      RunError(kDiskFull, "standard output", "the answer could not be written there")));
  return kDiskFull;
}

// Where the path of an option that names a file goes; nullptr for any other word.
std::string* FileOption(std::string_view word, Options& options) {
  const std::string_view name = word.substr(0, word.find('='));
  if (name == "--html") return &options.html_path;
  if (name == "--json") return &options.json_path;
  if (name == "--history") return &options.history_path;
  return nullptr;
}

int Refuse(Host& host, const RunError& error) {
  host.WriteStandardError(DiagnosticLine(error));
  host.WriteStandardError(kUsage);
  return kBadFileNameOrNumber;
}

}  // namespace

std::optional<int> ReadOptions(const std::vector<std::string>& arguments, Host& host,
                               Options& options) {
  std::size_t first_log_word = arguments.size();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") {
      first_log_word = i + 1;
      break;
    }
    if (AsksForHelp(word)) return Answer(host, kUsage);
    if (word == "--version" || word == "-V") return Answer(host, "quorlen " QUORLEN_VERSION "\n");
    if (word == "--quiet" || word == "-q") {
      options.quiet = true;
      continue;
    }
    if (std::string* path = FileOption(word, options)) {
      // The path follows the option, in the same word after "=" or as the next one.
      const std::size_t equals = word.find('=');
      if (equals != std::string::npos) {
        *path = word.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        *path = arguments[++i];
      }
      if (path->empty()) {
        return Refuse(host, RunError(kBadFileNameOrNumber, word, "a file's path must follow"));
      }
      continue;
    }
    // A lone "-" is a path, as it always was.
    if (word.size() > 1 && word.front() == '-') {
      return Refuse(host, RunError(kBadFileNameOrNumber, word, "no such option"));
    }
    first_log_word = i;
    break;
  }
  options.log_words.assign(arguments.begin() + static_cast<std::ptrdiff_t>(first_log_word),
                           arguments.end());
  if (options.log_words.empty()) {
    return Refuse(host, RunError(kBadFileNameOrNumber, "no caller log named"));
  }
  return std::nullopt;
}

}  // namespace quorlen
