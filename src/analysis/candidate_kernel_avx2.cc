#include "analysis/candidate_kernel.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace quorlen {

namespace {

struct Tables {
  __m256i low[Fingerprints::kPlaces];
  __m256i high[Fingerprints::kPlaces];
};

__attribute__((target("avx2"))) __m256i Broadcast(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

__attribute__((target("avx2"))) std::uint64_t Mask(__m256i lanes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

// One pass over 32 bytes: the nibble lookups of three places, and the bytes of the line rules.
__attribute__((target("avx2"))) void Scan32(const Tables& t, const char* p, int shift,
                                            BlockMasks& block) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i buckets = _mm256_set1_epi8(-1);
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    const __m256i w =
        place == 0 ? v : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + place));
    const __m256i lo = _mm256_shuffle_epi8(t.low[place], _mm256_and_si256(w, nibble));
    const __m256i hi =
        _mm256_shuffle_epi8(t.high[place], _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble));
    buckets = _mm256_and_si256(buckets, _mm256_and_si256(lo, hi));
  }
  const __m256i zero = _mm256_setzero_si256();
  const std::uint64_t none = Mask(_mm256_cmpeq_epi8(buckets, zero));
  block.candidates |= (~none & 0xffffffffu) << shift;
  block.cr |= Mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))) << shift;
  block.lf |= Mask(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))) << shift;
  block.rare |=
      Mask(_mm256_or_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(26))))
      << shift;
}

}  // namespace

__attribute__((target("avx2"))) void FindCandidatesAvx2(const Fingerprints& f, const char* data,
                                                        std::size_t blocks, BlockMasks* masks) {
  Tables t;
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    t.low[place] = Broadcast(f.low[place]);
    t.high[place] = Broadcast(f.high[place]);
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockMasks block{0, 0, 0, 0};
    Scan32(t, data + 64 * b, 0, block);
    Scan32(t, data + 64 * b + 32, 32, block);
    masks[b] = block;
  }
}

}  // namespace quorlen

#endif
