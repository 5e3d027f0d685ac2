#include "driver/program_run.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <new>

#include "analysis/call_stats.h"
#include "analysis/derive_statistics.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/html_page.h"
#include "bulletins/json_file.h"
#include "bulletins/mono_bulletin.h"
#include "driver/configuration.h"
#include "driver/options.h"
#include "driver/progress_screen.h"
#include "host/host.h"
#include "host/memory_reserve.h"
#include "runtime/command_line.h"
#include "scan/log_scans.h"

#ifndef QUORLEN_SYSOP_NAME
#define QUORLEN_SYSOP_NAME "The SysOp"
#endif

namespace quorlen {

namespace {

constexpr int kChannel = 1;
constexpr int kMostThreads = 256;

// Which file of the set-up a failure concerns, and what to do where that is plain.
FileLabel CallerLogLabel(const std::string& typed) {
  return {typed.empty() ? "no caller log named" : typed, "caller log", "check the path"};
}

constexpr const char* kMissingDirectoryHint = "create the directory or correct that line";

FileLabel BulletinLabel(const std::string& path, const char* role) {
  return {path, role, kMissingDirectoryHint};
}

constexpr const char* kMonoBulletin = "MONO bulletin, quorlen.cfg line 2";
constexpr const char* kAnsiBulletin = "ANSI bulletin, quorlen.cfg line 3";
constexpr const char* kHtmlPage = "HTML page, --html";
constexpr const char* kJsonFile = "JSON file, --json";

// A file the run reads or writes: its path, and how the diagnostic names it.
struct NamedFile {
  std::string path;
  FileLabel label;
  bool in_configuration = false;  // a bulletin, named by quorlen.cfg
};

// The log by its path as typed where that file exists; otherwise as DOS would have it, upper-cased
// and found regardless of case. The diagnostic shows what was typed.
NamedFile OpenCallerLog(FileChannels& files, const std::string& tail) {
  const std::string typed = TypedCommandLineText(tail);
  NamedFile log{typed, CallerLogLabel(typed)};
  OnFile(log.label, [&] {
    if (!files.Exists(typed)) log.path = CommandLineText(tail);
    files.OpenForReading(log.path, kChannel, log.label);
  });
  return log;
}

// Every output replaces the file at its path. One that names an input, or an output before it, by
// any spelling or link, would lose that file (the caller log above all, which nothing can
// rebuild): it is refused before the scan. The two bulletins naming one file are as they always
// were: written twice, and the ANSI bulletin, written last, stays.
void RefuseOutputsOverOtherFiles(FileChannels& files, const std::vector<NamedFile>& inputs,
                                 const std::vector<NamedFile>& outputs) {
  std::vector<std::pair<const NamedFile*, FileIdentity>> earlier;
  for (const NamedFile& input : inputs) earlier.emplace_back(&input, files.Identify(input.path));
  for (const NamedFile& output : outputs) {
    const FileIdentity identity = files.Identify(output.path);
    for (const auto& [other, other_identity] : earlier) {
      if (output.in_configuration && other->in_configuration) continue;
      if (!identity.Same(other_identity)) continue;
      const std::string role = other->label.role;
      RunError error(kBadFileNameOrNumber, {},
                     "it names the same file as " + other->label.shown +
                         (role.empty() || role == other->label.shown ? "" : " (" + role + ")"));
      error.set_hint("give it a path of its own");
      Label(error, output.label);
      throw error;
    }
    earlier.emplace_back(&output, identity);
  }
}

// Writes the lines to the bulletin open on the channel, noticing a break between them, and closes
// it.
void WriteBulletin(FileChannels& files, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    CheckForInterrupt();
    files.WriteLine(kChannel, line);
  }
  files.CloseFile(kChannel);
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

// A whole number that an environment variable sets, or `otherwise` where it is not set.
int WholeNumberSetting(Host& host, const char* name, int least, int most, int otherwise) {
  const std::string asked = host.Environment(name);
  if (asked.empty()) return otherwise;
  int number = 0;
  const auto [end, error] = std::from_chars(asked.data(), asked.data() + asked.size(), number);
  if (error != std::errc() || end != asked.data() + asked.size() || number < least ||
      number > most) {
    RaiseError(
        kIllegalFunctionCall, std::string(name) + "=" + asked,
        "it takes a whole number from " + std::to_string(least) + " to " + std::to_string(most));
  }
  return number;
}

// As many threads as the processors this run may use, unless QUORLEN_THREADS sets the number
// (for benchmarks and tests; 1 is the one pass; the results are the same with every number).
int ChooseThreads(Host& host) {
  const int asked = WholeNumberSetting(host, "QUORLEN_THREADS", 1, kMostThreads, 0);
  return asked > 0 ? asked : host.ProcessorsAvailable();
}

// How long a run waits for another run's lock of a bulletin directory: half a minute, far longer
// than any run holds one, unless QUORLEN_LOCK_WAIT sets the seconds.
std::chrono::seconds ChooseLockPatience(Host& host) {
  return std::chrono::seconds(WholeNumberSetting(host, "QUORLEN_LOCK_WAIT", 0, 3600, 30));
}

// A log read in parts at once is cut into parts of at least this many bytes: below that,
// starting a thread costs more than it gains.
constexpr std::int64_t kLeastPartBytes = 8 << 20;

void ScanCallerLog(FileChannels& files, CallStats& stats, ProgressScreen& progress,
                   const CandidateKernel& kernel, int threads) {
  // Pipes, FIFOs and devices are read in one pass.
  const std::int64_t log_size = files.SizeForReadingAt(kChannel);
  const std::int64_t parts =
      log_size < 0 ? 1 : std::min<std::int64_t>(threads, log_size / kLeastPartBytes);
  if (parts > 1) {
    const auto read_at = [&files](char* buffer, std::size_t wanted, std::int64_t offset) {
      return files.ReadAt(kChannel, buffer, wanted, offset);
    };
    ScanInParts(log_size, static_cast<int>(parts), read_at, stats, progress, kernel,
                [&progress] { progress.Refresh(); });
    return;
  }
  const auto read = [&files](std::span<char> space) {
    return files.ReadBlock(kChannel, space.data(), space.size());
  };
  ScanInOnePass(read, stats, progress, kernel, [&progress] {
    CheckForInterrupt();
    progress.Refresh();
  });
}

// What the run writes: the two bulletins, then the web outputs the options ask for.
std::vector<NamedFile> OutputsOf(const Configuration& configuration, const Options& options) {
  std::vector<NamedFile> outputs = {
      {configuration.mono_path, BulletinLabel(configuration.mono_path, kMonoBulletin), true},
      {configuration.ansi_path, BulletinLabel(configuration.ansi_path, kAnsiBulletin), true}};
  if (!options.html_path.empty()) {
    outputs.push_back({options.html_path, {options.html_path, kHtmlPage, kMissingDirectoryHint}});
  }
  if (!options.json_path.empty()) {
    outputs.push_back({options.json_path, {options.json_path, kJsonFile, kMissingDirectoryHint}});
  }
  return outputs;
}

// The bulletins as a file holds them: each line ended by CR LF.
std::string FileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Both bulletins, then the page and the JSON file where the options ask for them; all are
// replaced together once every one is complete.
void WriteOutputs(FileChannels& files, ProgressScreen& progress, const Configuration& configuration,
                  const Options& options, const BulletinInputs& inputs, const CallStats& stats) {
  files.PrepareToWrite(
      {configuration.mono_path, configuration.ansi_path, options.html_path, options.json_path});
  files.OpenForWriting(configuration.mono_path, kChannel,
                       BulletinLabel(configuration.mono_path, kMonoBulletin));
  progress.ShowCreatingMono();
  WriteBulletin(files, MonoBulletinLines(inputs));
  CheckForInterrupt();
  // The ANSI bulletin's message comes before its open.
  progress.ShowCreatingAnsi();
  const std::vector<std::string> ansi = AnsiBulletinLines(inputs);
  files.OpenForWriting(configuration.ansi_path, kChannel,
                       BulletinLabel(configuration.ansi_path, kAnsiBulletin));
  WriteBulletin(files, ansi);
  if (!options.html_path.empty()) {
    CheckForInterrupt();
    files.OpenForWriting(options.html_path, kChannel,
                         {options.html_path, kHtmlPage, kMissingDirectoryHint});
    WriteBulletin(files, HtmlPageLines(inputs, stats, FileBytes(ansi)));
  }
  if (!options.json_path.empty()) {
    CheckForInterrupt();
    files.OpenForWriting(options.json_path, kChannel,
                         {options.json_path, kJsonFile, kMissingDirectoryHint});
    WriteBulletin(files, JsonFileLines(inputs, stats));
  }
  files.CommitFiles();
}

}  // namespace

RunOutcome RunProgram(const Options& options, Console& console, FileChannels& files, Host& host) {
  RunEnd end(console, files, host, !options.quiet);
  return end.SetErrorTrap([&] {
    console.ClearScreen();
    CallStats stats;
    const Configuration configuration = ReadConfiguration(files, kChannel);
    ProgressScreen progress(console);
    progress.ShowBanner();
    CheckForInterrupt();
    const NamedFile caller_log = OpenCallerLog(files, CommandTail(options.log_words));
    RefuseOutputsOverOtherFiles(files,
                                {caller_log, {kConfigurationFile, {kConfigurationFile, {}, {}}}},
                                OutputsOf(configuration, options));
    files.SetLockPatience(ChooseLockPatience(host));
    const CandidateKernel& kernel = ChooseKernel(host);
    const int threads = ChooseThreads(host);
    OnFile(caller_log.label, [&] { ScanCallerLog(files, stats, progress, kernel, threads); });
    files.CloseFile(kChannel);
    CheckForInterrupt();
    // The statistics come first, so that a log they cannot be derived from leaves the old MONO
    // bulletin untouched.
    const std::string& sysop =
        configuration.sysop_name.empty() ? QUORLEN_SYSOP_NAME : configuration.sysop_name;
    const BulletinInputs inputs{configuration.title_name,
                                configuration.node_count,
                                stats.start_date,
                                stats.end_date,
                                OnFile(caller_log.label, [&] { return DeriveStatistics(stats); }),
                                sysop};
    WriteOutputs(files, progress, configuration, options, inputs, stats);
  });
}

namespace {

ConsoleSetting ChooseConsole(Host& host, bool quiet) {
  const TerminalInfo output = host.StandardOutput();
  ConsoleSetting setting;
  // A dumb terminal cannot place the cursor: it gets the screen as plain lines.
  setting.terminal = !quiet && output.terminal && host.Environment("TERM") != "dumb";
  if (setting.terminal) {
    setting.utf8 = output.utf8;
    setting.colour = host.Environment("NO_COLOR").empty();
    setting.rows = output.rows;
    setting.columns = output.columns;
  }
  return setting;
}

}  // namespace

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

}  // namespace quorlen
