#include "scan/candidate_kernel.h"
#include "scan/kernels/sampled_candidates.h"
#include "scan/processor.h"

#if defined(QUORLEN_X86)

#include <emmintrin.h>

namespace quorlen {

namespace {

std::uint64_t Mask(__m128i lanes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// The bytes of the line rules in 16 bytes, and what their four looked-up positions (the four
// 32-bit words, multiplied two at a time) mark, as the low 16 bits.
std::uint64_t Scan16(const Fingerprints& f, const char* p, int shift, BlockMasks& block) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  block.cr |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << shift;
  block.lf |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
  block.rare |= Mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(26))))
                << shift;
  // The slot is bits 16 to 31 of the low half of each product: 16-bit lanes 1 and 5.
  const __m128i multiplier = _mm_set1_epi32(static_cast<int>(Fingerprints::kGramMultiplier));
  const __m128i even = _mm_mul_epu32(v, multiplier);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), multiplier);
  const auto marks = [&f](int slot) {
    return std::uint64_t{f.gram_starts[static_cast<unsigned>(slot)]};
  };
  return marks(_mm_extract_epi16(even, 1)) | marks(_mm_extract_epi16(odd, 1)) << 4 |
         marks(_mm_extract_epi16(even, 5)) << 8 | marks(_mm_extract_epi16(odd, 5)) << 12;
}

}  // namespace

// Without a byte shuffle a vector cannot look up nibbles, so the candidates come from sampled
// positions; the vectors find the bytes of the line rules.
void FindCandidatesSse2(const Fingerprints& f, const char* data, std::size_t blocks,
                        BlockMasks* masks) {
  FindSampledCandidates(f, data, blocks, masks, [&f](const char* block, BlockMasks& m) {
    m.cr = m.lf = m.rare = 0;
    std::uint64_t marks = 0;
    for (int part = 0; part < 4; ++part) {
      marks |= Scan16(f, block + 16 * part, 16 * part, m) << (16 * part);
    }
    return marks;
  });
}

}  // namespace quorlen

#endif
