#ifndef QUORLEN_SCAN_CANDIDATE_KERNEL_H_
#define QUORLEN_SCAN_CANDIDATE_KERNEL_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scan/fingerprints.h"

namespace quorlen {

// What one 64-byte block of a log holds, a bit for each byte: where a phrase may begin (a superset
// of where one does), its CRs, its line feeds, and the NUL and 26 bytes that only the careful path
// of the line rules handles.
inline constexpr std::size_t kBlockBytes = 64;
struct BlockMasks {
  std::uint64_t candidates;
  std::uint64_t cr;
  std::uint64_t lf;
  std::uint64_t rare;
};

// Fills masks[0, blocks) for data[0, 64 * blocks); reads up to 16 bytes beyond.
using FindCandidates = void(const Fingerprints& fingerprints, const char* data, std::size_t blocks,
                            BlockMasks* masks);
using KernelFunction = FindCandidates*;

struct CandidateKernel {
  std::string_view name;
  bool (*runs_here)();
  KernelFunction find;
};

// Every kernel built into the program, the portable one first and the one preferred last.
std::span<const CandidateKernel> CandidateKernels();
// The fastest kernel that this processor runs.
const CandidateKernel& FastestKernel();
// The kernel of that name, or nullptr where none has it or this processor cannot run it.
const CandidateKernel* KernelNamed(std::string_view name);
// The names of the kernels this processor runs, joined by blanks.
std::string KernelsThatRunHere();

// The kernels, each in a file of its own: the portable one and the sampled ones
// (sampled_candidates.h) without a byte shuffle, the nibble look-up (nibble_candidates.h) for the
// instruction sets that have one, and the whole-byte look-up of AVX-512 with the byte permutes.
FindCandidates FindCandidatesPortably, FindCandidatesSse2, FindCandidatesSsse3, FindCandidatesAvx2,
    FindCandidatesAvx512, FindCandidatesAvx512Vbmi, FindCandidatesNeon;

}  // namespace quorlen

#endif  // QUORLEN_SCAN_CANDIDATE_KERNEL_H_
