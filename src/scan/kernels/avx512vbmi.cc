#include "scan/candidate_kernel.h"
#include "scan/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi")

namespace quorlen {

// With a byte permute across two registers, a place's bucket bits are looked up by the whole byte
// (its low seven bits) in one step, where the nibble look-up takes two and lets through the
// bytes that merely share a nibble with a fingerprint's. One step more looks up the byte at the
// far place, which most false candidates fail.
void FindCandidatesAvx512Vbmi(const Fingerprints& f, const char* data, std::size_t blocks,
                              BlockMasks* masks) {
  __m512i low_half[Fingerprints::kPlaces];
  __m512i high_half[Fingerprints::kPlaces];
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    low_half[place] = _mm512_loadu_si512(f.byte_buckets[place].data());
    high_half[place] = _mm512_loadu_si512(f.byte_buckets[place].data() + 64);
  }
  const __m512i far_low = _mm512_loadu_si512(f.far_byte_buckets.data());
  const __m512i far_high = _mm512_loadu_si512(f.far_byte_buckets.data() + 64);
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* const p = data + kBlockBytes * b;
    const __m512i v = _mm512_loadu_si512(p);
    __m512i buckets = _mm512_permutex2var_epi8(low_half[0], v, high_half[0]);
    for (int place = 1; place < Fingerprints::kPlaces; ++place) {
      buckets = _mm512_and_si512(
          buckets, _mm512_permutex2var_epi8(low_half[place], _mm512_loadu_si512(p + place),
                                            high_half[place]));
    }
    buckets = _mm512_and_si512(
        buckets, _mm512_permutex2var_epi8(far_low, _mm512_loadu_si512(p + Fingerprints::kFarPlace),
                                          far_high));
    masks[b].candidates = _mm512_test_epi8_mask(buckets, buckets);
    masks[b].cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    masks[b].lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    masks[b].rare = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) |
                    _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(26));
  }
}

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
