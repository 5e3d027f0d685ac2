#include "scan/kernels/sampled_candidates.h"

#include <bit>

namespace quorlen {

// A looked-up position x marks the positions x - j where a phrase may begin; most positions mark
// none. Positions before the data belong to the blocks before, places after it to those after.
void FindCandidatesByAnyStride(const Fingerprints& f, const char* data, std::size_t blocks,
                               BlockMasks* masks) {
  for (std::size_t b = 0; b < blocks; ++b) masks[b].candidates = 0;
  const auto stride = static_cast<std::size_t>(f.stride);
  const std::size_t end = kBlockBytes * blocks;
  for (std::size_t x = 0; x < end + stride - 1; x += stride) {
    const std::uint32_t gram = Fingerprints::FourBytesAt(data + x);
    std::uint32_t starts = f.gram_starts[Fingerprints::SlotOfGram(gram & f.gram_mask)];
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t marked = x + static_cast<std::size_t>(std::countr_zero(starts));
      // The position x - j, as bit stride - 1 - j stands for it; below stride - 1 it is before the
      // data.
      if (marked < stride - 1 || marked - (stride - 1) >= end) continue;
      const std::size_t at = marked - (stride - 1);
      masks[at / kBlockBytes].candidates |= std::uint64_t{1} << (at % kBlockBytes);
    }
  }
}

}  // namespace quorlen
