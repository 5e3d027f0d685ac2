// Micro-benchmarks of the caller-log scan on a log held in memory.
#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <string>

#include "analysis/scan_log_line.h"
#include "scan/caller_log_scan.h"

namespace quorlen {
namespace {

class NoProgress : public ScanProgress {
 public:
  void ShowStartDate(const std::string&) override {}
  void ShowReadingDate(const std::string&, std::uint64_t) override {}
};

// About 32 MiB of CR LF lines shaped like a real log's, in an order drawn at random (with a fixed
// seed): a log that repeated a few lines would let the processor foresee every branch.
const std::string& Log() {
  static const std::string log = [] {
    const char* const kLines[] = {
        "Connect at 14400 baud on Node 2",
        "Connect at 2400 baud on Node 1",
        "JOHN SMITH on line",
        "ANSI graphics mode",
        "Read Bulletin 3",
        "Downloaded QUORL21.ZIP",
        "Entered message to ALL",
        "Uploaded file DOOM19S.ZIP",
        "Keyboard input timed out",
        "JOHN SMITH logged off at 08-26-94 14:11.",
    };
    std::mt19937 random(1994);
    std::string text;
    while (text.size() < (32u << 20)) {
      const int hour = static_cast<int>(random() % 24);
      text += "08-26-94 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":05  ";
      text += std::string(kLines[random() % std::size(kLines)]) + "\r\n";
    }
    return text;
  }();
  return log;
}

void Streamed(benchmark::State& state, const CandidateKernel* kernel) {
  const std::string& log = Log();
  for (auto _ : state) {
    CallStats stats;
    NoProgress progress;
    CallerLogScan scan(stats, progress, *kernel);
    scan.Feed(log);
    scan.Finish();
    benchmark::DoNotOptimize(stats);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

// The kernel alone, a strip of 64 blocks at a time as the scan calls it: what the scan spends
// beyond it is the candidates' loop and the records.
void KernelAlone(benchmark::State& state, const CandidateKernel* kernel) {
  const std::string& log = Log();
  constexpr std::size_t kStrip = 64 * kBlockBytes;
  const Fingerprints& fingerprints = ScanTables::Standard().fingerprints;
  BlockMasks masks[64];
  for (auto _ : state) {
    for (std::size_t at = 0; at + kStrip + 64 <= log.size(); at += kStrip) {
      kernel->find(fingerprints, log.data() + at, 64, masks);
      benchmark::DoNotOptimize(masks);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

// Two benchmarks for each kernel that this processor runs.
const bool kRegistered = [] {
  for (const CandidateKernel& kernel : CandidateKernels()) {
    if (!kernel.runs_here()) continue;
    benchmark::RegisterBenchmark(("BM_StreamedScan/" + std::string(kernel.name)).c_str(), Streamed,
                                 &kernel)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_KernelAlone/" + std::string(kernel.name)).c_str(),
                                 KernelAlone, &kernel)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The straightforward way: split into lines and search for each phrase in turn.
void BM_LineByLineSearches(benchmark::State& state) {
  const std::string& log = Log();
  for (auto _ : state) {
    CallStats stats;
    NoProgress progress;
    std::string_view rest = log;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\r');
      ScanLogLine(rest.substr(0, end), stats, progress);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    benchmark::DoNotOptimize(stats);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

BENCHMARK(BM_LineByLineSearches)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorlen
