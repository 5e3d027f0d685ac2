#include "driver/program_run.h"

#include <charconv>
#include <cstdlib>
#include <new>

#include "analysis/call_stats.h"
#include "analysis/caller_log_scan.h"
#include "analysis/derive_statistics.h"
#include "analysis/parted_scan.h"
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

// The log by its path as typed where that file exists; otherwise as DOS would have it, upper-cased
// and found regardless of case. The diagnostic shows what was typed.
FileLabel OpenCallerLog(FileChannels& files, const std::string& tail) {
  const std::string typed = TypedCommandLineText(tail);
  const FileLabel label = CallerLogLabel(typed);
  OnFile(label, [&] {
    files.OpenForReading(files.Exists(typed) ? typed : CommandLineText(tail), kChannel, label);
  });
  return label;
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

// As many threads as the processors this run may use, unless QUORLEN_THREADS sets the number
// (for benchmarks and tests; 1 is the one pass; the results are the same with every number).
int ChooseThreads(Host& host) {
  const std::string asked = host.Environment("QUORLEN_THREADS");
  if (asked.empty()) return host.ProcessorsAvailable();
  int threads = 0;
  const auto [end, error] = std::from_chars(asked.data(), asked.data() + asked.size(), threads);
  if (error != std::errc() || end != asked.data() + asked.size() || threads < 1 ||
      threads > kMostThreads) {
    RaiseError(kIllegalFunctionCall, "QUORLEN_THREADS=" + asked,
               "it takes a whole number from 1 to " + std::to_string(kMostThreads));
  }
  return threads;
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
  CallerLogScan scan(stats, progress, kernel);
  while (!scan.done()) {
    CheckForInterrupt();
    progress.Refresh();
    const std::span<char> space = scan.Space();
    const std::size_t size = files.ReadBlock(kChannel, space.data(), space.size());
    if (size == 0) break;
    scan.Scan(size);
  }
  scan.Finish();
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
                         {options.html_path, "HTML page, --html", kMissingDirectoryHint});
    WriteBulletin(files, HtmlPageLines(inputs, stats, FileBytes(ansi)));
  }
  if (!options.json_path.empty()) {
    CheckForInterrupt();
    files.OpenForWriting(options.json_path, kChannel,
                         {options.json_path, "JSON file, --json", kMissingDirectoryHint});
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
    const FileLabel caller_log = OpenCallerLog(files, CommandTail(options.log_words));
    const CandidateKernel& kernel = ChooseKernel(host);
    ScanCallerLog(files, stats, progress, kernel, ChooseThreads(host));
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
                                OnFile(caller_log, [&] { return DeriveStatistics(stats); }),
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
