// Arbitrary bytes as a caller log: the fast scan, with every kernel this machine runs and blocks
// of several sizes, must give what the line rule gives (ReadLine and ScanLogLine), every counter,
// hour, date and line count alike.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/log_stream_scanner.h"
#include "analysis/scan_log_line.h"
#include "runtime/text_file.h"
#include "support/memory_files.h"
#include "support/recording_progress.h"

namespace {

using namespace quorlen;

struct Result {
  CallStats stats;
  std::string events;
  bool operator==(const Result&) const = default;
};

Result LineByLine(const std::string& log) {
  testing::MemoryFiles disk;
  disk.Put("log", log);
  FileChannels files(disk);
  files.OpenForReading("log", 1);
  Result result;
  RecordingProgress progress(true);
  while (files.AtEnd(1) != -1) ScanLogLine(files.ReadLine(1), result.stats, progress);
  progress.Close();
  result.events = progress.events;
  return result;
}

Result Streamed(const std::string& log, std::size_t block, const CandidateKernel& kernel) {
  Result result;
  RecordingProgress progress(true);
  CallerLogScan scan(result.stats, progress, kernel);
  for (std::size_t at = 0; at < log.size() && !scan.done(); at += block) {
    scan.Feed(std::string_view(log).substr(at, block));
  }
  scan.Finish();
  progress.Close();
  result.events = progress.events;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  const Result expected = LineByLine(log);
  for (const CandidateKernel& kernel : CandidateKernels()) {
    if (!kernel.runs_here()) continue;
    // The whole log in one block, and blocks of a size that the input chooses: over a run every
    // size from a byte on is tried.
    const std::size_t chosen = 1 + (size == 0 ? 0 : data[size - 1] % 67);
    for (const std::size_t block : {chosen, size + 1}) {
      if (!(Streamed(log, block, kernel) == expected)) std::abort();
    }
  }
  return 0;
}
