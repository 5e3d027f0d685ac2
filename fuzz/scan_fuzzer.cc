// Arbitrary bytes as a caller log: the fast scan, with every kernel this machine runs and blocks
// of several sizes, and in parts by threads, must give what the line rule gives (ReadLine and
// ScanLogLine), every counter, hour, date and line count alike.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/scan_results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlen;
  const std::string log(reinterpret_cast<const char*>(data), size);
  const testing::ScanResult expected = testing::LineByLine(log);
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
  return 0;
}
