#include "driver/program_run.h"

#include <cstdlib>
#include <new>

#include "analysis/call_stats.h"
#include "analysis/caller_log_scan.h"
#include "analysis/derive_statistics.h"
#include "bulletins/ansi_bulletin.h"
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

// Which file of the set-up a failure concerns, and what to do where that is plain.
FileLabel CallerLogLabel(const std::string& typed) {
  return {typed.empty() ? "no caller log named" : typed, "caller log", "check the path"};
}

FileLabel BulletinLabel(const std::string& path, const char* role) {
  return {path, role, "create the directory or correct that line"};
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

void ScanCallerLog(FileChannels& files, CallStats& stats, ProgressScreen& progress,
                   const CandidateKernel& kernel) {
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

}  // namespace

RunOutcome RunProgram(const std::vector<std::string>& arguments, Console& console,
                      FileChannels& files, Host& host, bool may_prompt) {
  RunEnd end(console, files, host, may_prompt);
  return end.SetErrorTrap([&] {
    console.ClearScreen();
    CallStats stats;
    const Configuration configuration = ReadConfiguration(files, kChannel);
    ProgressScreen progress(console);
    progress.ShowBanner();
    CheckForInterrupt();
    const FileLabel caller_log = OpenCallerLog(files, CommandTail(arguments));
    const CandidateKernel& kernel = ChooseKernel(host);
    ScanCallerLog(files, stats, progress, kernel);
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
    files.PrepareToWrite({configuration.mono_path, configuration.ansi_path});
    files.OpenForWriting(configuration.mono_path, kChannel,
                         BulletinLabel(configuration.mono_path, kMonoBulletin));
    progress.ShowCreatingMono();
    WriteBulletin(files, MonoBulletinLines(inputs));
    CheckForInterrupt();
    // The ANSI bulletin's message comes before its open.
    progress.ShowCreatingAnsi();
    files.OpenForWriting(configuration.ansi_path, kChannel,
                         BulletinLabel(configuration.ansi_path, kAnsiBulletin));
    WriteBulletin(files, AnsiBulletinLines(inputs));
    files.CommitFiles();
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
    outcome = RunProgram(options.log_words, console, files, host, !quiet);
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
