#include "driver/program_run.h"

#include "analysis/call_stats.h"
#include "analysis/derive_statistics.h"
#include "analysis/log_stream_scanner.h"
#include "bulletins/ansi_bulletin.h"
#include "bulletins/mono_bulletin.h"
#include "driver/configuration.h"
#include "driver/progress_screen.h"
#include "runtime/command_line.h"
#include "runtime/console_host.h"

#ifndef QUORLEN_SYSOP_NAME
#define QUORLEN_SYSOP_NAME "The SysOp"
#endif

namespace quorlen {

namespace {

constexpr int kChannel = 1;

void OpenCallerLog(FileChannels& files, const std::string& log_path) {
  try {
    files.OpenForReading(log_path, kChannel);
  } catch (RunError& error) {
    if (!log_path.empty()) throw;
    error.set_subject("no caller log named");
    error.set_advice("usage: quorlen CALLER.LOG");
    throw;
  }
}

// Returns whether a line of the log held a line feed without a CR before it.
bool ScanCallerLog(FileChannels& files, CallStats& stats, ProgressScreen& progress) {
  CallerLogScan scan(stats, progress);
  while (!scan.done()) {
    CheckForInterrupt();
    progress.Refresh();
    const std::span<char> space = scan.Space();
    const std::size_t size = files.ReadBlock(kChannel, space.data(), space.size());
    if (size == 0) break;
    scan.Scan(size);
  }
  scan.Finish();
  return scan.saw_line_feed_in_line();
}

}  // namespace

RunOutcome RunProgram(const std::vector<std::string>& arguments, Console& console,
                      FileChannels& files, const RunEnd::Host& host) {
  RunEnd end(console, files, host);
  bool log_had_line_feeds = false;
  RunOutcome outcome = end.SetErrorTrap([&] {
    console.ClearScreen();
    CallStats stats;
    const Configuration configuration = ReadConfiguration(files, kChannel);
    ProgressScreen progress(console);
    progress.ShowBanner();
    CheckForInterrupt();
    const std::string log_path = CommandLineText(CommandTail(arguments));
    OpenCallerLog(files, log_path);
    log_had_line_feeds = ScanCallerLog(files, stats, progress);
    files.CloseFile(kChannel);
    CheckForInterrupt();
    // The statistics come first, so that a log they cannot be derived from leaves the old MONO
    // bulletin untouched.
    const BulletinInputs inputs{configuration.title_name, configuration.node_count,
                                stats.start_date,         stats.end_date,
                                DeriveStatistics(stats),  QUORLEN_SYSOP_NAME};
    files.OpenForWriting(configuration.mono_path, kChannel);
    progress.ShowCreatingMono();
    WriteMonoBulletin(inputs, files, kChannel);
    CheckForInterrupt();
    WriteAnsiBulletin(inputs, console, files, configuration.ansi_path, kChannel);
  });
  if (log_had_line_feeds) {
    host.write_diagnostic(
        "quorlen: warning: line feeds without a carriage return were read as part of lines; "
        "the caller log's lines must end in CR LF\n");
  }
  return outcome;
}

int RealMain(const std::vector<std::string>& arguments) {
  console_host::CatchInterrupts();
  ConsoleSetting setting;
  setting.terminal = console_host::StandardOutputIsTerminal();
  if (setting.terminal) {
    setting.utf8 = console_host::TerminalShowsUtf8();
    const console_host::TerminalSize size = console_host::QueryTerminalSize();
    setting.rows = size.rows;
    setting.columns = size.columns;
  }
  console_host::SilenceKeyboard();
  RunEnd::Host host;
  host.keyboard_and_screen_are_console =
      console_host::StandardInputIsTerminal() && console_host::StandardOutputIsTerminal();
  host.write_diagnostic = console_host::WriteStandardError;
  host.await_key = console_host::AwaitKey;
  RunOutcome outcome;
  {
    Console console(setting, console_host::WriteStandardOutput);
    FileChannels files;
    outcome = RunProgram(arguments, console, files, host);
  }
  console_host::RestoreKeyboard();
  if (outcome.signal_number != 0) console_host::EndByInterrupt(outcome.signal_number);
  return outcome.status;
}

}  // namespace quorlen
