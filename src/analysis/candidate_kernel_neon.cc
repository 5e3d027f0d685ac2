/*
 * Finds candidates 16 positions at a time: FindCandidatesNeon gives the fingerprints to the shared
 * nibble search, and Neon maps each vector operation that the search needs to an intrinsic.
 */
#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(__aarch64__)

#include <arm_neon.h>

// Every aarch64 processor has NEON: no target region is needed.
#include "analysis/nibble_candidates.h"

namespace quorlen {

namespace {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr int kLanes = 16;
  static Vector Load(const char* p) { return vld1q_u8(reinterpret_cast<const uint8_t*>(p)); }
  static Vector Table(const std::array<std::uint8_t, 16>& t) { return vld1q_u8(t.data()); }
  static Vector Splat(char byte) { return vdupq_n_u8(static_cast<uint8_t>(byte)); }
  static Vector And(Vector a, Vector b) { return vandq_u8(a, b); }
  static Vector Or(Vector a, Vector b) { return vorrq_u8(a, b); }
  static Vector Equal(Vector a, Vector b) { return vceqq_u8(a, b); }
  static Vector HighNibbles(Vector v) { return vshrq_n_u8(v, 4); }
  static Vector Lookup(Vector table, Vector index) { return vqtbl1q_u8(table, index); }
  // As x86's movemask gives it.
  static std::uint64_t Mask(Vector lanes) {
    static const uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    // A lane of 0xFF keeps its own bit. The bits within each half are distinct, so adding across
    // gives at most 255 and cannot overflow. Lanes 0 and 9 set give 1 and 2, hence 0x201.
    const uint8x16_t bits = vandq_u8(lanes, vld1q_u8(kBits));
    return vaddv_u8(vget_low_u8(bits)) | (std::uint64_t{vaddv_u8(vget_high_u8(bits))} << 8);
  }
};

}  // namespace

void FindCandidatesNeon(const Fingerprints& f, const char* data, std::size_t blocks,
                        BlockMasks* masks) {
  NibbleCandidates<Neon>(f).FindAll(data, blocks, masks);
}

}  // namespace quorlen

#endif
