#include "driver/program_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

#include "analysis/call_stats.h"
#include "analysis/derive_statistics.h"
#include "analysis/history_periods.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/bulletin_inputs.h"
#include "bulletins/history_file.h"
#include "bulletins/html_page.h"
#include "bulletins/json_file.h"
#include "bulletins/mono_bulletin.h"
#include "driver/configuration.h"
#include "driver/options.h"
#include "driver/outputs.h"
#include "driver/progress_screen.h"
#include "host/host.h"
#include "host/large_blocks.h"
#include "host/made_aside.h"
#include "host/memory_reserve.h"
#include "runtime/command_line.h"
#include "scan/log_scan.h"

#ifndef QUORLEN_SYSOP_NAME
#define QUORLEN_SYSOP_NAME "The SysOp"
#endif

namespace quorlen {

namespace {

// The steps of the run, in its order; each is defined below the run.
ConsoleSetting ChooseConsole(Host& host, bool quiet);
NamedFile OpenCallerLog(FileChannels& files, const std::vector<std::string>& words);
std::chrono::seconds ChooseLockPatience(Host& host);
const CandidateKernel& ChooseKernel(Host& host);
int ChooseThreads(Host& host);
std::string TimeOfRun(Host& host);
History ReadHistoryUnderLock(FileChannels& files, const std::vector<Output>& outputs, int threads);
BulletinInputs InputsOf(const Configuration& configuration, const CallStats& stats,
                        DerivedFields fields);
BulletinInputs DeriveBulletins(const Configuration& configuration, const CallStats& stats,
                               const NamedFile& caller_log, bool shows_days,
                               std::vector<RunError>& kept);
// What the outputs are made of.
struct OutputInputs {
  const BulletinInputs& bulletin;
  const CallStats& stats;
  const History& history;
  const std::vector<HistoryDay>& days;  // each date once, the logs that gave it added up
  // The bulletins of each period the options ask for, none for one whose bulletins are kept.
  const std::vector<std::optional<BulletinInputs>>& periods;
  std::string made_at;  // the time of the run, for the web outputs
  bool history_kept;    // whether the days are the history's or the log's own
};
std::vector<std::optional<BulletinInputs>> PeriodInputs(const Options& options,
                                                        const Configuration& configuration,
                                                        const std::vector<HistoryDay>& days,
                                                        std::vector<RunError>& kept);
std::vector<Output> WithoutKeptPeriods(std::vector<Output> outputs,
                                       const std::vector<std::optional<BulletinInputs>>& periods);
void WriteOutputs(FileChannels& files, ProgressScreen& progress, const std::vector<Output>& outputs,
                  const OutputInputs& inputs);

constexpr int kChannel = 1;
constexpr int kHistoryChannel = 2;
// A history of this many rows (some months of a board's days) takes longer to write out than a
// thread takes to start.
constexpr std::size_t kRowsWorthAThread = 256;

// The caller log open on its channel, as the scan reads it.
class ChannelLog : public LogSource {
 public:
  explicit ChannelLog(FileChannels& files) : files_(files) {}
  std::int64_t SizeForReadingAt() override { return files_.SizeForReadingAt(kChannel); }
  std::size_t Read(std::span<char> space) override {
    return files_.ReadBlock(kChannel, space.data(), space.size());
  }
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override {
    return files_.ReadAt(kChannel, buffer, size, offset);
  }

 private:
  FileChannels& files_;
};

}  // namespace

int RealMain(int argc, char** argv) {
  KeepMemoryForTheWayOut();
  std::unique_ptr<Host> host;
  try {
    host = MakeHost();
    return RunOnHost(std::vector<std::string>(argv + 1, argv + argc), *host);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the error trap could take it, or while the run was ending.
    if (host) {
      host->RestoreKeyboard();
      host->WriteStandardError(OutOfMemoryLine());
    }
    return kOutOfMemory;
  }
}

int RunOnHost(const std::vector<std::string>& arguments, Host& host) {
  Options options;
  if (const std::optional<int> answer = ReadOptions(arguments, host, options)) return *answer;
  host.CatchInterrupts();
  const ConsoleSetting setting = ChooseConsole(host, options.quiet);
  host.SilenceKeyboard();
  RunOutcome outcome;
  {
    const bool quiet = options.quiet;
    Console console(setting, [&host, quiet](const char* data, std::size_t size) {
      if (!quiet) host.WriteStandardOutput(data, size);
    });
    FileChannels files(host.Files());
    outcome = RunProgram(options, console, files, host);
  }
  host.RestoreKeyboard();
  if (outcome.interrupt != InterruptKind::kNone) host.EndByInterrupt(outcome.interrupt);
  return outcome.status;
}

RunOutcome RunProgram(const Options& options, Console& console, FileChannels& files, Host& host) {
  RunEnd end(console, files, host, !options.quiet);
  return end.RunUnderErrorTrap([&] {
    console.ClearScreen();
    ProgressScreen progress(console);
    const Configuration configuration = ReadConfiguration(files, kChannel);
    progress.ShowBanner();
    CheckForInterrupt();
    const NamedFile caller_log = OpenCallerLog(files, options.log_words);
    const std::vector<Output> outputs = OutputsOf(configuration, options);
    RefuseOutputsOverOtherFiles(files, caller_log, outputs);
    files.SetLockPatience(ChooseLockPatience(host));
    const CandidateKernel& kernel = ChooseKernel(host);
    const int threads = ChooseThreads(host);
    const std::string made_at = WritesWebOutputs(outputs) ? TimeOfRun(host) : std::string();
    History history = ReadHistoryUnderLock(files, outputs, threads);
    const RecordCuts cuts = history.Cuts();
    const ScanOptions scan_options{&kernel, threads, ShowsDays(outputs), &cuts};
    ChannelLog source(files);
    LogScan log =
        OnFile(caller_log.label, [&] { return ScanCallerLog(source, scan_options, progress); });
    files.CloseFile(kChannel);
    CheckForInterrupt();
    std::vector<RunError> kept;  // the bulletins that keep their old bytes, and why
    const BulletinInputs inputs =
        DeriveBulletins(configuration, log.stats, caller_log, ShowsDays(outputs), kept);
    if (scan_options.counts_days) history.Merge(log.days, log.first_bytes);
    const std::vector<HistoryDay> days = WritesWebOutputs(outputs) || !options.periods.empty()
                                             ? history.Days()
                                             : std::vector<HistoryDay>();
    const auto periods = PeriodInputs(options, configuration, days, kept);
    const bool bulletins_made = inputs.fields.has_days;
    WriteOutputs(
        files, progress,
        WithoutKeptPeriods(bulletins_made ? outputs : WithoutBulletins(outputs), periods),
        {inputs, log.stats, history, days, periods, made_at, !options.history_path.empty()});
    for (const RunError& error : kept) host.WriteStandardError(DiagnosticLine(error));
  });
}

namespace {

ConsoleSetting ChooseConsole(Host& host, bool quiet) {
  const TerminalInfo output = host.StandardOutput();
  ConsoleSetting setting;
  // A dumb terminal cannot place the cursor: it gets the screen as plain lines.
  setting.terminal = !quiet && output.terminal && host.Environment("TERM") != "dumb";
  // Quiet, or to the null device, the screen's text would go nowhere: none is made.
  setting.silent = quiet || output.discarded;
  if (setting.terminal) {
    setting.utf8 = output.utf8;
    setting.colour = host.Environment("NO_COLOR").empty();
    setting.rows = output.rows;
    setting.columns = output.columns;
  }
  return setting;
}

// The log by its path as typed where that file exists; otherwise as DOS would have it, upper-cased
// and found regardless of case. The diagnostic shows what was typed.
// A log not found whose path holds an option was meant to be read with that option.
NamedFile OpenCallerLog(FileChannels& files, const std::vector<std::string>& words) {
  const std::string tail = CommandTail(words);
  const std::string typed = TypedCommandLineText(tail);
  NamedFile log{typed, CallerLogLabel(typed)};
  try {
    OnFile(log.label, [&] {
      if (!files.Exists(typed)) log.path = CommandLineText(tail);
      files.OpenForReading(log.path, kChannel, log.label);
    });
  } catch (RunError& error) {
    const std::string hint = HintForALogNotFound(words);
    if (!hint.empty() && (error.number() == kFileNotFound || error.number() == kPathNotFound)) {
      error.set_hint(hint);
    }
    throw;
  }
  return log;
}

// A whole number that an environment variable sets, or `otherwise` where it is not set.
std::int64_t WholeNumberSetting(Host& host, const char* name, std::int64_t least, std::int64_t most,
                                std::int64_t otherwise) {
  const std::string asked = host.Environment(name);
  if (asked.empty()) return otherwise;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(asked.data(), asked.data() + asked.size(), number);
  if (error != std::errc() || end != asked.data() + asked.size() || number < least ||
      number > most) {
    RaiseError(
        kIllegalFunctionCall, std::string(name) + "=" + asked,
        "it takes a whole number from " + std::to_string(least) + " to " + std::to_string(most));
  }
  return number;
}

// How long a run waits for another run's lock of a bulletin directory: half a minute, far longer
// than any run holds one, unless QUORLEN_LOCK_WAIT sets the seconds.
std::chrono::seconds ChooseLockPatience(Host& host) {
  return std::chrono::seconds(WholeNumberSetting(host, "QUORLEN_LOCK_WAIT", 0, 3600, 30));
}

// The fastest scan kernel, unless QUORLEN_SCAN_KERNEL names another (for benchmarks and tests;
// the results are the same with every kernel).
const CandidateKernel& ChooseKernel(Host& host) {
  const std::string name = host.Environment("QUORLEN_SCAN_KERNEL");
  if (name.empty()) return FastestKernel();
  const CandidateKernel* kernel = KernelNamed(name);
  if (kernel == nullptr) {
    RaiseError(kIllegalFunctionCall, "QUORLEN_SCAN_KERNEL=" + name,
               "this machine runs the kernels " + KernelsThatRunHere());
  }
  return *kernel;
}

constexpr int kMostThreads = 256;

// As many threads as the processors this run may use, unless QUORLEN_THREADS sets the number
// (for benchmarks and tests; 1 is the one pass; the results are the same with every number).
int ChooseThreads(Host& host) {
  const auto asked =
      static_cast<int>(WholeNumberSetting(host, "QUORLEN_THREADS", 1, kMostThreads, 0));
  return asked > 0 ? asked : host.ProcessorsAvailable();
}

// The time of the run in ISO 8601, in UTC, to the second. SOURCE_DATE_EPOCH sets it where it is
// set, as reproducible builds have it, so that two runs on one log write the same bytes.
std::string TimeOfRun(Host& host) {
  constexpr std::int64_t kLastSecondOf9999 = 253402300799;
  std::int64_t seconds = WholeNumberSetting(host, "SOURCE_DATE_EPOCH", 0, kLastSecondOf9999, -1);
  if (seconds < 0) {
    seconds = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  }
  const std::int64_t in_day = seconds % 86400;
  char time[16];
  std::snprintf(time, sizeof time, "T%02d:%02d:%02dZ", static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return DateOfDayNumber(static_cast<int>(seconds / 86400)) + time;
}

// The paths of the outputs, to be prepared for writing: every lock taken at once, in one order.
void PrepareOutputs(FileChannels& files, const std::vector<Output>& outputs) {
  std::vector<std::string> paths;
  for (const Output& output : outputs) paths.push_back(output.file.path);
  files.PrepareToWrite(paths);
}

// Every byte of the regular file open on the channel, or an error: a read that ends short of the
// size the file had when it was opened is a failing read, not a shorter file.
std::string ReadWhole(FileChannels& files, int channel) {
  const std::int64_t size = files.SizeForReadingAt(channel);
  if (size < 0) {
    RaiseError(kDeviceIoError, {}, "its size could not be read", "run quorlen again");
  }
  // Read straight into their room; what the file gained since it was opened is only counted. The
  // first end of the file ends the reading: nothing after it is taken for the file's.
  // A size this machine cannot even hold in memory is memory run out, not a size cut short.
  if (static_cast<std::uint64_t>(size) >= std::numeric_limits<std::size_t>::max() / 2) {
    throw std::bad_alloc();
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  FillingLargeBlock(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t read = 0;
  std::array<char, 4096> beyond;
  for (std::size_t got = 1; got != 0; read += got) {
    got = read < bytes.size() ? files.ReadBlock(channel, bytes.data() + read, bytes.size() - read)
                              : files.ReadBlock(channel, beyond.data(), beyond.size());
  }
  if (read != bytes.size()) {
    RaiseError(
        kDeviceIoError, {},
        "it holds " + std::to_string(size) + " bytes, and reading it gave " + std::to_string(read),
        "run quorlen again once nothing else writes it");
  }
  return bytes;
}

// The history the file already holds, read under its directory's lock, which the run keeps until
// it has put the new history in place, so that runs at once each add their days: none where
// there is truly no file yet. A device or a FIFO is written where it is, and never read.
History ReadHistoryUnderLock(FileChannels& files, const std::vector<Output>& outputs, int threads) {
  const auto history = std::find_if(outputs.begin(), outputs.end(), [](const Output& output) {
    return output.kind == OutputKind::kHistoryFile;
  });
  if (history == outputs.end()) return {};
  PrepareOutputs(files, outputs);
  const NamedFile& file = history->file;
  const auto kind = OnFile(file.label, [&] { return files.KindOf(file.path); });
  if (kind == FilePrimitives::Kind::kMissing || kind == FilePrimitives::Kind::kOther) return {};
  files.OpenForReading(file.path, kHistoryChannel, file.label);
  return OnFile(file.label, [&] {
    try {
      std::string bytes = ReadWhole(files, kHistoryChannel);
      files.CloseFile(kHistoryChannel);
      return ReadHistoryFile(bytes, threads);
    } catch (const std::bad_alloc&) {
      files.CloseFile(kHistoryChannel);
      RaiseError(kOutOfMemory, {}, "memory ran out while it was read");
    }
  });
}

BulletinInputs InputsOf(const Configuration& configuration, const CallStats& stats,
                        DerivedFields fields) {
  BulletinInputs inputs;
  inputs.title_name = configuration.title_name;
  inputs.node_count = configuration.node_count;
  inputs.start_date = stats.start_date;
  inputs.end_date = stats.end_date;
  inputs.fields = std::move(fields);
  inputs.sysop_name =
      configuration.sysop_name.empty() ? QUORLEN_SYSOP_NAME : configuration.sysop_name;
  return inputs;
}

// What the period is called where it is told of: "the last 30 days of the history".
std::string PeriodName(const PeriodBulletins& period) {
  if (!period.days) return "all of the history";
  if (*period.days == 1) return "the last day of the history";
  return "the last " + std::to_string(*period.days) + " days of the history";
}

std::vector<std::optional<BulletinInputs>> PeriodInputs(const Options& options,
                                                        const Configuration& configuration,
                                                        const std::vector<HistoryDay>& days,
                                                        std::vector<RunError>& kept) {
  std::vector<std::optional<BulletinInputs>> periods;
  for (const PeriodBulletins& period : options.periods) {
    const CallStats stats = StatsOf(TotalsOver(days, period.days));
    DerivedFields fields = DeriveCounts(stats);
    try {
      DerivePerDay(stats, fields);
    } catch (const RunError& error) {
      RunError why(error.number(), "--period " + period.asked,
                   "there is no \"Call 1 for the Day.\" line in " + PeriodName(period));
      why.set_aftermath("its bulletins are kept as they were, and the rest is renewed");
      kept.push_back(std::move(why));
      periods.emplace_back();
      continue;
    }
    periods.push_back(InputsOf(configuration, stats, std::move(fields)));
  }
  return periods;
}

std::vector<Output> WithoutKeptPeriods(std::vector<Output> outputs,
                                       const std::vector<std::optional<BulletinInputs>>& periods) {
  std::erase_if(outputs, [&](const Output& output) {
    return (output.kind == OutputKind::kPeriodMono || output.kind == OutputKind::kPeriodAnsi) &&
           !periods[output.period];
  });
  return outputs;
}

// The statistics come first, so that a log they cannot be derived from leaves the old MONO
// bulletin untouched. A log without a day (one just rotated, say) cannot make bulletins, but it
// still adds its days to the history and renews the other outputs: that is told, not raised.
BulletinInputs DeriveBulletins(const Configuration& configuration, const CallStats& stats,
                               const NamedFile& caller_log, bool shows_days,
                               std::vector<RunError>& kept) {
  DerivedFields fields = OnFile(caller_log.label, [&] { return DeriveCounts(stats); });
  try {
    OnFile(caller_log.label, [&] { DerivePerDay(stats, fields); });
  } catch (RunError& error) {
    if (!shows_days) throw;
    error.set_aftermath("the bulletins are kept as they were, and the rest is renewed");
    kept.push_back(error);
  }
  return InputsOf(configuration, stats, std::move(fields));
}

// The bulletins as a file holds them: each line ended by CR LF.
std::string FileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Writes the lines to the file open on the channel, each ended by CR LF; notices a break between
// them, and closes the file.
void WriteLines(FileChannels& files, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    CheckForInterrupt();
    files.WriteLine(kChannel, line);
  }
  files.CloseFile(kChannel);
}

// Every output in turn; all are replaced together once every one is complete.
void WriteOutputs(FileChannels& files, ProgressScreen& progress, const std::vector<Output>& outputs,
                  const OutputInputs& inputs) {
  PrepareOutputs(files, outputs);
  // The page draws the ANSI bulletin; there is none on a night without a day.
  const std::vector<std::string> ansi = inputs.bulletin.fields.has_days
                                            ? AnsiBulletinLines(inputs.bulletin)
                                            : std::vector<std::string>();
  // The page, the JSON file and the history need nothing of each other: on a long history each
  // takes milliseconds, and they are made at once, each on a thread of its own.
  const bool long_history = inputs.history.rows().size() >= kRowsWorthAThread;
  using Lines = std::vector<std::string>;
  MadeAside<Lines> page(long_history && Writes(outputs, OutputKind::kHtmlPage), [&] {
    return HtmlPageLines(inputs.bulletin, inputs.stats, FileBytes(ansi), inputs.days,
                         inputs.made_at, inputs.history_kept);
  });
  MadeAside<Lines> json(long_history && Writes(outputs, OutputKind::kJsonFile), [&] {
    return JsonFileLines(inputs.bulletin, inputs.stats, inputs.days, inputs.made_at);
  });
  MadeAside<std::string> history(long_history && Writes(outputs, OutputKind::kHistoryFile),
                                 [&] { return HistoryFileBytes(inputs.history); });
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (k > 0) CheckForInterrupt();
    const Output& output = outputs[k];
    // The ANSI bulletin's message comes before its open, the MONO bulletin's after.
    if (output.kind == OutputKind::kAnsiBulletin) progress.ShowCreatingAnsi();
    files.OpenForWriting(output.file.path, kChannel, output.file.label);
    switch (output.kind) {
      case OutputKind::kMonoBulletin:
        progress.ShowCreatingMono();
        WriteLines(files, MonoBulletinLines(inputs.bulletin));
        break;
      case OutputKind::kAnsiBulletin:
        WriteLines(files, ansi);
        break;
      case OutputKind::kPeriodMono:
        WriteLines(files, MonoBulletinLines(*inputs.periods[output.period]));
        break;
      case OutputKind::kPeriodAnsi:
        WriteLines(files, AnsiBulletinLines(*inputs.periods[output.period]));
        break;
      case OutputKind::kHtmlPage:
        WriteLines(files, page.Take());
        break;
      case OutputKind::kJsonFile:
        WriteLines(files, json.Take());
        break;
      case OutputKind::kHistoryFile:
        files.WriteText(kChannel, history.Take());
        files.CloseFile(kChannel);
        break;
    }
  }
  files.CommitFiles();
}

}  // namespace

}  // namespace quorlen
