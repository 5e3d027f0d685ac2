#include <bit>
#include <cstring>

#include "scan/candidate_kernel.h"
#include "scan/kernels/sampled_candidates.h"

namespace quorlen {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLowSevenBits = 0x7f7f7f7f7f7f7f7fu;

// Bit 7 of each byte, gathered into the low eight bits.
std::uint64_t Gathered(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080u) >> 56;
}

// The positions of a block that may hold a byte below 27, a bit each: every one that does, and
// now and then the one after it, which the subtraction's borrow marks too.
std::uint64_t LowBytes(const char* block) {
  std::uint64_t low = 0;
  for (int word = 0; word < 8; ++word) {
    std::uint64_t bytes;
    std::memcpy(&bytes, block + 8 * word, sizeof bytes);
    // The first byte lowest, as the gathering takes them.
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    low |= Gathered((bytes - 27 * kOnes) & ~bytes & ~kLowSevenBits) << (8 * word);
  }
  return low;
}

// Sets the bit of a position whose byte is one of the line rules' in its mask.
void Classify(const char* block, int at, BlockMasks& m) {
  const auto byte = static_cast<unsigned char>(block[at]);
  const std::uint64_t bit = std::uint64_t{1} << at;
  m.cr |= byte == '\r' ? bit : 0;
  m.lf |= byte == '\n' ? bit : 0;
  m.rare |= byte == 0 || byte == 26 ? bit : 0;
}

}  // namespace

// A block's bytes of the line rules are among its bytes below 27, a CR and a line feed in most
// blocks: those are found for the whole block at once and each looked at, the first four without
// a branch on how many there are, for their number follows no pattern the processor could learn.
void FindCandidatesPortably(const Fingerprints& f, const char* data, std::size_t blocks,
                            BlockMasks* masks) {
  FindSampledCandidates(f, data, blocks, masks, [&f](const char* block, BlockMasks& m) {
    m.cr = m.lf = m.rare = 0;
    std::uint64_t low = LowBytes(block);
    const int count = std::popcount(low);
    for (int i = 0; i < 4; ++i, low &= low - 1) {
      // Past the last, position 63 is looked at again: setting its bit twice changes nothing.
      Classify(block, low != 0 ? std::countr_zero(low) : 63, m);
    }
    for (int i = 4; i < count; ++i, low &= low - 1) Classify(block, std::countr_zero(low), m);
    return PositionsMarkedBy(f, block, 16);
  });
}

}  // namespace quorlen
