#include "analysis/candidate_kernel.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace quorlen {

namespace {

struct Tables {
  __m128i low[Fingerprints::kPlaces];
  __m128i high[Fingerprints::kPlaces];
};

__attribute__((target("ssse3"))) std::uint64_t Mask(__m128i lanes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
}

// The nibble lookups of the AVX2 kernel, 16 positions a step, for the processors before AVX2
// that have the byte shuffle.
__attribute__((target("ssse3"))) void Scan16(const Tables& t, const char* p, int shift,
                                             BlockMasks& block) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i buckets = _mm_set1_epi8(-1);
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    const __m128i w = place == 0 ? v : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + place));
    const __m128i lo = _mm_shuffle_epi8(t.low[place], _mm_and_si128(w, nibble));
    const __m128i hi = _mm_shuffle_epi8(t.high[place], _mm_and_si128(_mm_srli_epi16(w, 4), nibble));
    buckets = _mm_and_si128(buckets, _mm_and_si128(lo, hi));
  }
  const __m128i zero = _mm_setzero_si128();
  const std::uint64_t none = Mask(_mm_cmpeq_epi8(buckets, zero));
  block.candidates |= (~none & 0xffffu) << shift;
  block.cr |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << shift;
  block.lf |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
  block.rare |= Mask(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, _mm_set1_epi8(26))))
                << shift;
}

}  // namespace

__attribute__((target("ssse3"))) void FindCandidatesSsse3(const Fingerprints& f, const char* data,
                                                          std::size_t blocks, BlockMasks* masks) {
  Tables t;
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    t.low[place] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.low[place].data()));
    t.high[place] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.high[place].data()));
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockMasks block{0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) Scan16(t, data + 64 * b + 16 * part, 16 * part, block);
    masks[b] = block;
  }
}

}  // namespace quorlen

#endif
