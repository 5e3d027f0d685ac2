#include "scan/candidate_kernel.h"

#if defined(__aarch64__)

#include <arm_neon.h>

// Every aarch64 processor has NEON: no target region is needed.
#include "scan/kernels/nibble_candidates.h"

namespace quorlen {

namespace {

struct Neon {
  using Bytes = uint8x16_t;
  static Bytes Lookup(Bytes t, Bytes i) { return vqtbl1q_u8(t, i); }
  // As x86's movemask gives it.
  static std::uint64_t Mask(Bytes lanes) {
    static const uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(lanes, vld1q_u8(kBits));
    return vaddv_u8(vget_low_u8(bits)) | (std::uint64_t{vaddv_u8(vget_high_u8(bits))} << 8);
  }
};

}  // namespace

QUORLEN_NIBBLE_KERNEL(FindCandidatesNeon, Neon)

}  // namespace quorlen

#endif
