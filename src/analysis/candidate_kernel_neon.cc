#include "analysis/candidate_kernel.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace quorlen {

namespace {

struct Tables {
  uint8x16_t low[Fingerprints::kPlaces];
  uint8x16_t high[Fingerprints::kPlaces];
};

// A bit for each of the 16 lanes that are all ones, as x86's movemask gives.
std::uint64_t Mask(uint8x16_t lanes) {
  static const uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t bits = vandq_u8(lanes, vld1q_u8(kBits));
  return vaddv_u8(vget_low_u8(bits)) | (std::uint64_t{vaddv_u8(vget_high_u8(bits))} << 8);
}

// The same nibble lookups as the other vector kernels, 16 positions a step.
void Scan16(const Tables& t, const char* p, int shift, BlockMasks& block) {
  const uint8x16_t nibble = vdupq_n_u8(0x0f);
  const uint8x16_t v = vld1q_u8(reinterpret_cast<const uint8_t*>(p));
  uint8x16_t buckets = vdupq_n_u8(0xff);
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    const uint8x16_t w = place == 0 ? v : vld1q_u8(reinterpret_cast<const uint8_t*>(p + place));
    const uint8x16_t lo = vqtbl1q_u8(t.low[place], vandq_u8(w, nibble));
    const uint8x16_t hi = vqtbl1q_u8(t.high[place], vshrq_n_u8(w, 4));
    buckets = vandq_u8(buckets, vandq_u8(lo, hi));
  }
  block.candidates |= Mask(vtstq_u8(buckets, buckets)) << shift;
  block.cr |= Mask(vceqq_u8(v, vdupq_n_u8('\r'))) << shift;
  block.lf |= Mask(vceqq_u8(v, vdupq_n_u8('\n'))) << shift;
  block.rare |= Mask(vorrq_u8(vceqq_u8(v, vdupq_n_u8(0)), vceqq_u8(v, vdupq_n_u8(26)))) << shift;
}

}  // namespace

void FindCandidatesNeon(const Fingerprints& f, const char* data, std::size_t blocks,
                        BlockMasks* masks) {
  Tables t;
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    t.low[place] = vld1q_u8(f.low[place].data());
    t.high[place] = vld1q_u8(f.high[place].data());
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockMasks block{0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) Scan16(t, data + 64 * b + 16 * part, 16 * part, block);
    masks[b] = block;
  }
}

}  // namespace quorlen

#endif
