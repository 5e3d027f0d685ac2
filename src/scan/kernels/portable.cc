#include <bit>
#include <cstring>

#include "scan/candidate_kernel.h"
#include "scan/kernels/sampled_candidates.h"

namespace quorlen {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLowSevenBits = 0x7f7f7f7f7f7f7f7fu;

// Bit 7 of each byte of the word that equals `byte`.
std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (byte * kOnes);
  return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Bit 7 of each byte, gathered into the low eight bits.
std::uint64_t Gathered(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080u) >> 56;
}

}  // namespace

// Eight bytes at a time: a word holds a byte of the line rules only where some byte is below 27,
// which one subtraction tells, and most words hold none.
void FindCandidatesPortably(const Fingerprints& f, const char* data, std::size_t blocks,
                            BlockMasks* masks) {
  FindSampledCandidates(f, data, blocks, masks, [&f](const char* block, BlockMasks& m) {
    std::uint64_t cr = 0, lf = 0, rare = 0;
    for (int word = 0; word < 8; ++word) {
      std::uint64_t bytes;
      std::memcpy(&bytes, block + 8 * word, sizeof bytes);
      // The first byte lowest, as the gathering below takes them.
      if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
      if (((bytes - 27 * kOnes) & ~bytes & ~kLowSevenBits) == 0) continue;
      cr |= Gathered(BytesEqual(bytes, '\r')) << (8 * word);
      lf |= Gathered(BytesEqual(bytes, '\n')) << (8 * word);
      rare |= Gathered(BytesEqual(bytes, 0) | BytesEqual(bytes, 26)) << (8 * word);
    }
    m.cr = cr;
    m.lf = lf;
    m.rare = rare;
    return PositionsMarkedBy(f, block, 16);
  });
}

}  // namespace quorlen
