#include "driver/options.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "base/run_error.h"

namespace quorlen {

namespace {

// The usage: the options, then what the platform's own documents and statuses are.
constexpr std::string_view kUsageOptions =
    "Usage: quorlen [-q] [--html PAGE] [--json FILE] [--history FILE]\n"
    "               [--period DAYS MONO ANSI]... CALLER.LOG\n"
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
    "                 this log are added to those of the logs read before, each log once\n"
    "  --period DAYS MONO ANSI\n"
    "                 also write a MONO and an ANSI bulletin of the history's last DAYS days,\n"
    "                 or of all of it for DAYS all; with --history, and as often as wanted\n";
#if defined(_WIN32)
constexpr std::string_view kUsageEnd =
    "  /?, -?, --help show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  /Q, /V         the same as -q and -V, in either case\n"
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

// What an option does once it is read.
enum class OptionKind { kHelp, kVersion, kQuiet, kHtml, kJson, kHistory, kPeriod };

struct OptionName {
  std::string_view long_name;  // after "--"; any unambiguous beginning of it will do
  char short_name;             // after "-", alone or with other short ones; 0 for none
  OptionKind kind;
};

constexpr OptionName kOptionNames[] = {
    {"help", 'h', OptionKind::kHelp},   {"version", 'V', OptionKind::kVersion},
    {"quiet", 'q', OptionKind::kQuiet}, {"html", 0, OptionKind::kHtml},
    {"json", 0, OptionKind::kJson},     {"history", 0, OptionKind::kHistory},
    {"period", 0, OptionKind::kPeriod},
};

bool TakesPath(OptionKind kind) {
  return kind == OptionKind::kHtml || kind == OptionKind::kJson || kind == OptionKind::kHistory ||
         kind == OptionKind::kPeriod;
}

// The most days a period may ask for: far more than a history of 2079's last day holds.
constexpr int kMostPeriodDays = 100000;

// "30" or "all"; false where the word is neither.
bool ReadPeriodDays(std::string_view word, std::optional<int>& days) {
  if (word == "all") {
    days.reset();
    return true;
  }
  int number = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size() || number < 1 ||
      number > kMostPeriodDays) {
    return false;
  }
  days = number;
  return true;
}

// One option as a word of the command line names it, or why the word names none.
struct NamedOption {
  std::optional<OptionKind> kind;
  std::string refusal;  // where kind is empty; empty too where the word is no option at all
};

// A long option by its whole name or, as getopt_long takes it, by a beginning that only one
// name has.
NamedOption LongOption(std::string_view name) {
  const OptionName* begun = nullptr;
  std::string begun_names;
  int beginnings = 0;
  for (const OptionName& option : kOptionNames) {
    if (option.long_name == name) return {option.kind, {}};
    if (name.empty() || !option.long_name.starts_with(name)) continue;
    begun = &option;
    begun_names += (beginnings++ == 0 ? "--" : ", --") + std::string(option.long_name);
  }
  if (beginnings == 1) return {begun->kind, {}};
  if (beginnings == 0) return {std::nullopt, "no such option"};
  return {std::nullopt, "it may be any of " + begun_names};
}

std::optional<OptionKind> ShortOption(char letter) {
  for (const OptionName& option : kOptionNames) {
    if (option.short_name != 0 && option.short_name == letter) return option.kind;
  }
  return std::nullopt;
}

// Windows programs take /? for their help, and /Q and /V in either case as the short options.
std::optional<OptionKind> WindowsOption(std::string_view word) {
#if defined(_WIN32)
  if (word == "/?" || word == "-?") return OptionKind::kHelp;
  if (word == "/Q" || word == "/q") return OptionKind::kQuiet;
  if (word == "/V" || word == "/v") return OptionKind::kVersion;
#else
  (void)word;
#endif
  return std::nullopt;
}

// The options one word names, in order: one long option, or one or more short ones together as
// in -qV. A word that is no option ("-" alone, a path) names none and refuses nothing.
struct WordOptions {
  std::vector<OptionKind> kinds;
  std::string_view path;  // after "=" in a long option's word, when given there
  bool path_given = false;
  std::string refusal;
};

WordOptions OptionsOfWord(std::string_view word) {
  WordOptions named;
  if (const std::optional<OptionKind> windows = WindowsOption(word)) {
    named.kinds.push_back(*windows);
  } else if (word.starts_with("--")) {
    const std::size_t equals = word.find('=');
    const NamedOption option = LongOption(word.substr(2, equals - 2));
    if (!option.kind) {
      named.refusal = option.refusal;
      return named;
    }
    if (equals != std::string_view::npos) {
      if (!TakesPath(*option.kind)) {
        named.refusal = "the option takes no value";
        return named;
      }
      named.path = word.substr(equals + 1);
      named.path_given = true;
    }
    named.kinds.push_back(*option.kind);
  } else if (word.size() > 1 && word.front() == '-') {
    for (const char letter : word.substr(1)) {
      const std::optional<OptionKind> kind = ShortOption(letter);
      if (!kind) {
        named.refusal = word.size() == 2 ? std::string("no such option")
                                         : "-" + std::string(1, letter) + " is no option";
        named.kinds.clear();
        return named;
      }
      named.kinds.push_back(*kind);
    }
  }
  return named;
}

bool IsOption(std::string_view word) { return word == "--" || !OptionsOfWord(word).kinds.empty(); }

// The answer on standard output; an output that takes it not is a full disk.
int Answer(Host& host, std::string_view text) {
  if (host.WriteStandardOutput(text.data(), text.size())) return 0;
  // An answer that was asked for but not delivered counts as a failure, with the error's number as
  // the status.
  host.WriteStandardError(DiagnosticLine(
      RunError(kDiskFull, "standard output", "the answer could not be written there")));
  return kDiskFull;
}

// A command line that cannot be run is told in one line, with the way to the usage.
int Refuse(Host& host, RunError error) {
  error.set_hint(std::string(kHelpHint));
  host.WriteStandardError(DiagnosticLine(error));
  // ReadOptions passes only errors of this number, so the status agrees with the line told.
  return kBadFileNameOrNumber;
}

std::string* PathOf(OptionKind kind, Options& options) {
  if (kind == OptionKind::kHtml) return &options.html_path;
  if (kind == OptionKind::kJson) return &options.json_path;
  return &options.history_path;
}

}  // namespace

std::string HintForALogNotFound(const std::vector<std::string>& log_words) {
  for (std::size_t word = 1; word < log_words.size(); ++word) {
    if (IsOption(log_words[word])) {
      return "options go before the caller log, and \"" + log_words[word] + "\" came after it";
    }
  }
#if defined(_WIN32)
  // A /X that is no option is taken for a path, as a file at the drive's root would be.
  const std::string& first = log_words.front();
  if (log_words.size() == 1 && first.size() >= 2 && first.front() == '/' &&
      first.find_first_of("/\\", 1) == std::string::npos) {
    return "\"" + first + "\" is no option; quorlen /? lists them";
  }
#endif
  return {};
}

std::optional<int> ReadOptions(const std::vector<std::string>& arguments, Host& host,
                               Options& options) {
  std::size_t first_log_word = arguments.size();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") {
      first_log_word = i + 1;
      break;
    }
    const WordOptions named = OptionsOfWord(word);
    if (!named.refusal.empty()) {
      return Refuse(host, RunError(kBadFileNameOrNumber, word, named.refusal));
    }
    if (named.kinds.empty()) {
      first_log_word = i;
      break;
    }
    for (const OptionKind kind : named.kinds) {
      if (kind == OptionKind::kHelp) {
        return Answer(host, std::string(kUsageOptions) + std::string(kUsageEnd));
      }
      if (kind == OptionKind::kVersion) return Answer(host, "quorlen " QUORLEN_VERSION "\n");
      if (kind == OptionKind::kQuiet) {
        options.quiet = true;
        continue;
      }
      if (kind == OptionKind::kPeriod) {
        // DAYS, in the same word after "=" or as the next one, then the two bulletins' paths.
        PeriodBulletins period;
        if (named.path_given) {
          period.asked = named.path;
        } else if (i + 1 < arguments.size()) {
          period.asked = arguments[++i];
        }
        if (!ReadPeriodDays(period.asked, period.days)) {
          return Refuse(host, RunError(kBadFileNameOrNumber, word,
                                       "DAYS must be a whole number of days from 1 to " +
                                           std::to_string(kMostPeriodDays) + ", or all"));
        }
        if (i + 2 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 2].empty()) {
          return Refuse(host, RunError(kBadFileNameOrNumber, word,
                                       "the MONO and the ANSI bulletin's paths must follow DAYS"));
        }
        period.mono_path = arguments[++i];
        period.ansi_path = arguments[++i];
        options.periods.push_back(std::move(period));
        continue;
      }
      // The path follows the option, in the same word after "=" or as the next one.
      std::string& path = *PathOf(kind, options);
      if (named.path_given) {
        path = named.path;
      } else if (i + 1 < arguments.size()) {
        path = arguments[++i];
      }
      if (path.empty()) {
        return Refuse(host, RunError(kBadFileNameOrNumber, word, "a file's path must follow"));
      }
    }
  }
  options.log_words.assign(arguments.begin() + static_cast<std::ptrdiff_t>(first_log_word),
                           arguments.end());
  if (options.log_words.empty()) {
    return Refuse(host, RunError(kBadFileNameOrNumber, "no caller log named"));
  }
  if (!options.periods.empty() && options.history_path.empty()) {
    return Refuse(host, RunError(kBadFileNameOrNumber, "--period",
                                 "it needs --history FILE, whose days it sums"));
  }
  return std::nullopt;
}

}  // namespace quorlen
