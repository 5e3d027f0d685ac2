#include "scan/candidate_kernel.h"

#include "scan/processor.h"

namespace quorlen {

namespace {

bool Always() { return true; }

#if defined(QUORLEN_X86)
bool HasSsse3() { return ThisProcessor().ssse3; }
bool HasAvx2() { return ThisProcessor().avx2; }
bool HasAvx512() { return ThisProcessor().avx512; }
bool HasAvx512Vbmi() { return ThisProcessor().avx512_vbmi; }
#endif

// The order of preference, the least preferred first. SSSE3 comes before SSE2: its nibble look-up,
// without AVX's three-operand forms, takes more instructions than SSE2's sampled one (about 270
// against 190 a block) and measured slower, so it is chosen only by name.
constexpr CandidateKernel kKernels[] = {
    {"portable", Always, FindCandidatesPortably},
#if defined(QUORLEN_X86)
    {"ssse3", HasSsse3, FindCandidatesSsse3},
    {"sse2", Always, FindCandidatesSse2},
    {"avx2", HasAvx2, FindCandidatesAvx2},
    {"avx512", HasAvx512, FindCandidatesAvx512},
    {"avx512vbmi", HasAvx512Vbmi, FindCandidatesAvx512Vbmi},
#endif
#if defined(__aarch64__)
    {"neon", Always, FindCandidatesNeon},
#endif
};

}  // namespace

std::span<const CandidateKernel> CandidateKernels() { return kKernels; }

const CandidateKernel& FastestKernel() {
  for (auto k = std::rbegin(kKernels); k != std::rend(kKernels); ++k) {
    if (k->runs_here()) return *k;
  }
  return kKernels[0];
}

const CandidateKernel* KernelNamed(std::string_view name) {
  for (const CandidateKernel& kernel : kKernels) {
    if (kernel.name == name && kernel.runs_here()) return &kernel;
  }
  return nullptr;
}

std::string KernelsThatRunHere() {
  std::string names;
  for (const CandidateKernel& kernel : kKernels) {
    if (kernel.runs_here()) names += (names.empty() ? "" : " ") + std::string(kernel.name);
  }
  return names;
}

}  // namespace quorlen
