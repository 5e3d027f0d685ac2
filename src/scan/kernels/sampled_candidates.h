#ifndef QUORLEN_SCAN_KERNELS_SAMPLED_CANDIDATES_H_
#define QUORLEN_SCAN_KERNELS_SAMPLED_CANDIDATES_H_

#include <cstddef>
#include <cstdint>

#include "scan/candidate_kernel.h"

namespace quorlen {

// The candidates of the kernels without a byte shuffle, which cannot look up nibbles in a vector:
// every stride-th position is looked up by its first bytes (see Fingerprints), in the same pass
// over each block as the bytes of the line rules.

// Any stride: the candidates of masks[0, blocks).
void FindCandidatesByAnyStride(const Fingerprints& f, const char* data, std::size_t blocks,
                               BlockMasks* masks);

// With a stride of 4 the sixteen looked-up positions of a block fill a word exactly: the bits of
// position 4i stand at 4i to 4i + 3 for the positions 4i - 3 to 4i, so that the block's candidates
// are the word shifted down by three, with the first bits of the next block's word on top.
inline std::uint64_t PositionsMarkedBy(const Fingerprints& f, const char* block, int positions) {
  std::uint64_t marks = 0;
  for (int i = 0; i < positions; ++i) {
    const std::uint32_t gram = Fingerprints::FourBytesAt(block + 4 * i);
    marks |= std::uint64_t{f.gram_starts[Fingerprints::SlotOfGram(gram & f.gram_mask)]} << (4 * i);
  }
  return marks;
}

// Fills masks[0, blocks): scan(block, masks[b]) sets a block's other masks and returns what its
// looked-up positions mark when the stride is 4 (PositionsMarkedBy(f, block, 16), or the same found
// faster); the candidates are set here.
template <typename ScanBlock>
void FindSampledCandidates(const Fingerprints& f, const char* data, std::size_t blocks,
                           BlockMasks* masks, ScanBlock scan) {
  if (blocks == 0) return;
  if (f.stride != 4) {
    for (std::size_t b = 0; b < blocks; ++b) scan(data + kBlockBytes * b, masks[b]);
    FindCandidatesByAnyStride(f, data, blocks, masks);
    return;
  }
  std::uint64_t marks = scan(data, masks[0]);
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* const next_block = data + kBlockBytes * (b + 1);
    // Past the last block only its first position marks positions before it.
    const std::uint64_t next =
        b + 1 < blocks ? scan(next_block, masks[b + 1]) : PositionsMarkedBy(f, next_block, 1);
    masks[b].candidates = (marks >> 3) | (next << 61);
    marks = next;
  }
}

}  // namespace quorlen

#endif  // QUORLEN_SCAN_KERNELS_SAMPLED_CANDIDATES_H_
