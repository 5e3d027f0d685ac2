#ifndef QUORLEN_ANALYSIS_CANDIDATE_KERNEL_H_
#define QUORLEN_ANALYSIS_CANDIDATE_KERNEL_H_

#include <cstddef>
#include <cstdint>

namespace quorlen {

// What one 64-byte block of a normalized log holds: the positions at which a phrase or the record
// marker may begin (a superset of where one does), and the positions of the CRs that end lines.
struct BlockMasks {
  std::uint64_t candidates;
  std::uint64_t line_ends;
};

// Fills masks[0, blocks) for data[0, 64 * blocks); reads up to two bytes beyond.
using CandidateFinder = void (*)(const char* data, std::size_t blocks, BlockMasks* masks);

// Byte by byte: any position whose byte begins a phrase.
void FindCandidatesPortably(const char* data, std::size_t blocks, BlockMasks* masks);
// A nibble lookup of each position's first three bytes, 32 positions a step.
void FindCandidatesAvx2(const char* data, std::size_t blocks, BlockMasks* masks);

// The fastest finder that this processor can run.
CandidateFinder BestCandidateFinder();

// The first three bytes of each phrase and of the marker, grouped in eight buckets of look-alikes.
struct Fingerprint {
  const char* bytes;
  int bucket;
};
extern const Fingerprint kFingerprints[];
extern const std::size_t kFingerprintCount;

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_CANDIDATE_KERNEL_H_
