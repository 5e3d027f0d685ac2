// Arbitrary bytes as a caller log: the fast scan, with every kernel this machine runs and blocks
// of several sizes, and in parts by threads, must give what the line rule gives (ReadLine and
// ScanLogLine), every counter, hour, date and line count alike; also where a thread runs out of
// memory midway. Read in parts, a log that grows shorter meanwhile must end the scan with an
// error, unless a byte 26 ended its data before. The days add up to the whole log.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "analysis/history.h"
#include "base/run_error.h"
#include "support/scan_results.h"

namespace {

using namespace quorlen;

// The log read at offsets as `read` hands it over: up to `kept` bytes, and memory running out on
// the threads of the scan at the first read past `out_of_memory_at`.
struct ReadLog {
  const std::string& log;
  std::size_t kept;
  std::size_t out_of_memory_at;
  std::thread::id run = std::this_thread::get_id();
  std::atomic<bool> ran_out = false;

  std::size_t operator()(char* buffer, std::size_t size, std::int64_t offset) {
    const auto at = static_cast<std::size_t>(offset);
    if (std::this_thread::get_id() != run && at >= out_of_memory_at && !ran_out.exchange(true)) {
      throw std::bad_alloc();
    }
    if (at >= kept) return 0;
    const std::size_t got = std::min(size, kept - at);
    std::memcpy(buffer, log.data() + at, got);
    return got;
  }
};

// Whether the days' counts add up to the counters and hours of the whole log, as the page and the
// JSON file need them to.
bool DaysAddUp(const testing::ScanResult& result) {
  DayTally sum;
  for (const LogDay& day : result.days.days()) {
    sum.Add(day.before);
    sum.Add(day.tally);
  }
  sum.Add(result.days.tail());
  for (std::size_t c = 0; c < kCounterCount; ++c) {
    if (static_cast<float>(sum.counters[c]) != result.stats.counters[c]) return false;
  }
  for (std::size_t h = 0; h < 24; ++h) {
    if (static_cast<float>(sum.hours[h]) != result.stats.hour_calls[h]) return false;
  }
  return true;
}

testing::ScanResult ScanParts(ReadLog& read, int threads) {
  return testing::ScannedInParts(static_cast<std::int64_t>(read.log.size()), threads,
                                 std::ref(read));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  const testing::ScanResult expected = testing::LineByLine(log);
  if (!DaysAddUp(expected)) std::abort();
  for (const CandidateKernel& kernel : CandidateKernels()) {
    if (!kernel.runs_here()) continue;
    // The whole log in one block, and blocks of a size that the input chooses: over a run every
    // size from a byte on is tried.
    const std::size_t chosen = 1 + (size == 0 ? 0 : data[size - 1] % 67);
    for (const std::size_t block : {chosen, size + 1}) {
      if (!(testing::Streamed(log, block, kernel) == expected)) std::abort();
    }
  }
  // Cut into as many parts as the input chooses.
  const int parts = 2 + (size == 0 ? 0 : data[0] % 7);
  if (!(testing::InParts(log, parts, FastestKernel()) == expected)) std::abort();
  // A thread out of memory where the input chooses.
  const std::size_t chosen_at = size < 2 ? 0 : size * data[1] / 256;
  ReadLog running_out{log, size, chosen_at};
  if (!(ScanParts(running_out, parts) == expected)) std::abort();
  // Shorter than it was, from where the input chooses. A log of one byte cannot be cut in parts:
  // it is read in one pass, which reads what is there, as it reads a pipe.
  if (chosen_at < size && size >= 2) {
    ReadLog shortened{log, chosen_at, size};
    // The log's first bytes, which know it again, are read whole before its parts.
    const bool ended_before = log.find('\x1a') < chosen_at &&
                              chosen_at >= std::min<std::size_t>(size, LogMark::kMarkedBytes);
    try {
      if (!(ScanParts(shortened, parts) == expected) || !ended_before) std::abort();
    } catch (const RunError& error) {
      if (ended_before || error.number() != kDeviceIoError) std::abort();
    }
  }
  return 0;
}
