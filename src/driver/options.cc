/*
 * Reads the command line into an Options, or settles the run at once with a status. ReadOptions
 * takes the words from left to right until the first that is no option, and the words from there
 * on become the log's. It returns no value when the run should go on; otherwise Answer has handled
 * a request for help or the version, or Refuse has told what is wrong, and the number returned is
 * the status.
 */
#include "driver/options.h"

#include <string_view>

#include "base/run_error.h"

namespace quorlen {

namespace {

// The usage: the options, then what the platform's own documents and statuses are.
constexpr std::string_view kUsageOptions =
    "Usage: quorlen [-q] [--html PAGE] [--json FILE] [--history FILE] CALLER.LOG\n"
    "Reads quorlen.cfg from the current directory and the BBS caller log named, and writes the\n"
    "MONO and ANSI statistics bulletins that quorlen.cfg names. The options come before the\n"
    "caller log's path.\n"
    "\n"
    "  -q, --quiet    write nothing on standard output (failures are still told on standard\n"
    "                 error)\n"
    "  --html PAGE    also write the statistics as a web page: the ANSI bulletin's screen,\n"
    "                 charts of the calls by hour, by connect rate and by day, and the figures\n"
    "  --json FILE    also write the figures as JSON\n"
    "  --history FILE keep the board's history in FILE, a CSV file of a row a day: the days of\n"
    "                 this log are added to those of the logs read before, each log once\n";
#if defined(_WIN32)
constexpr std::string_view kUsageEnd =
    "  /?, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end the options: what follows is the caller log's path\n"
    "\n"
    "Exit status (ERRORLEVEL): 0 when both bulletins were written, and for /? and --version;\n"
    "5 to 76, the number of the run-time error that ended the run, told in one line;\n"
    "3221225786 (0xC000013A) after Ctrl+C. The Task Scheduler shows the status in\n"
    "hexadecimal: error 53 as 0x35.\n"
    "\n"
    "More in README.TXT.\n";
constexpr std::string_view kHelpHint = "try quorlen /?";
#else
constexpr std::string_view kUsageEnd =
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end the options: what follows is the caller log's path\n"
    "\n"
    "Exit status: 0 when both bulletins were written, and for --help and --version; 5 to 76, the\n"
    "number of the run-time error that ended the run, told on standard error; 130 after\n"
    "control-C, 143 and 129 when ended by SIGTERM and SIGHUP.\n"
    "\n"
    "More in man quorlen.\n";
constexpr std::string_view kHelpHint = "try `quorlen --help`";
#endif

// Windows programs answer /? with their help.
bool AsksForHelp(std::string_view word) {
#if defined(_WIN32)
  // Elsewhere /? is an ordinary word, which ReadOptions takes as the start of the log's words.
  if (word == "/?") return true;
#endif
  return word == "--help" || word == "-h";
}

// The answer on standard output; an output that takes it not is a full disk.
int Answer(Host& host, std::string_view text) {
  if (host.WriteStandardOutput(text.data(), text.size())) return 0;
  // An answer that was asked for but not delivered counts as a failure, with the error's number as
  // the status.
  host.WriteStandardError(DiagnosticLine(
      RunError(kDiskFull, "standard output", "the answer could not be written there")));
  return kDiskFull;
}

// Where the path of an option that names a file goes; nullptr for any other word.
std::string* FileOption(std::string_view word, Options& options) {
  // Without an equals sign, find gives npos and substr keeps the whole word. Only the first sign
  // splits, so --html=a=b has the name --html and the path a=b.
  const std::string_view name = word.substr(0, word.find('='));
  if (name == "--html") return &options.html_path;
  if (name == "--json") return &options.json_path;
  if (name == "--history") return &options.history_path;
  return nullptr;
}

bool IsOption(std::string_view word) {
  // FileOption needs an Options to point into; only whether it finds a place counts here, and the
  // pointer into this local is not kept.
  Options ignored;
  return word == "--" || AsksForHelp(word) || word == "--version" || word == "-V" ||
         word == "--quiet" || word == "-q" || FileOption(word, ignored) != nullptr;
}

// A command line that cannot be run is told in one line, with the way to the usage.
int Refuse(Host& host, RunError error) {
  error.set_hint(std::string(kHelpHint));
  host.WriteStandardError(DiagnosticLine(error));
  // ReadOptions passes only errors of this number, so the status agrees with the line told.
  return kBadFileNameOrNumber;
}

}  // namespace

std::optional<std::string> OptionAfterTheLog(const std::vector<std::string>& log_words) {
  // Word 0 belongs to the log even if it looks like an option, as it may after "--", so the search
  // starts behind it.
  for (std::size_t word = 1; word < log_words.size(); ++word) {
    if (IsOption(log_words[word])) return log_words[word];
  }
  return std::nullopt;
}

std::optional<int> ReadOptions(const std::vector<std::string>& arguments, Host& host,
                               Options& options) {
  // This value stands if the loop runs out: with options alone no word is left for the log, and
  // the check at the end refuses the command line.
  std::size_t first_log_word = arguments.size();
  // Index 0 is already read as an option or the log, so the arguments must come without the
  // program's name.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // This must come before the test for a leading dash, which would refuse "--" as no such
    // option.
    if (word == "--") {
      first_log_word = i + 1;
      break;
    }
    // Help and version answer at once: the words after them are not looked at, while a bad option
    // before them is refused first.
    if (AsksForHelp(word)) return Answer(host, std::string(kUsageOptions) + std::string(kUsageEnd));
    if (word == "--version" || word == "-V") return Answer(host, "quorlen " QUORLEN_VERSION "\n");
    if (word == "--quiet" || word == "-q") {
      options.quiet = true;
      continue;
    }
    if (std::string* path = FileOption(word, options)) {
      // The path follows the option, in the same word after "=" or as the next one.
      const std::size_t equals = word.find('=');
      // In the second form the next word is taken whatever it looks like: --html -q makes -q the
      // path, and moving i past it keeps it from being read as an option.
      if (equals != std::string::npos) {
        *path = word.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        *path = arguments[++i];
      }
      // The path is empty after --html= with nothing behind the sign, for one.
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
