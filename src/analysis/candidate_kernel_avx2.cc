#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("avx2")
#include "analysis/nibble_candidates.h"

namespace quorlen {

namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr int kLanes = 32;
  static Vector Load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector Table(const std::array<std::uint8_t, 16>& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
  }
  static Vector Splat(char byte) { return _mm256_set1_epi8(byte); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector HighNibbles(Vector v) { return And(_mm256_srli_epi16(v, 4), Splat(0x0f)); }
  static Vector Lookup(Vector table, Vector index) { return _mm256_shuffle_epi8(table, index); }
  static std::uint64_t Mask(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};

}  // namespace

void FindCandidatesAvx2(const Fingerprints& f, const char* data, std::size_t blocks,
                        BlockMasks* masks) {
  NibbleCandidates<Avx2>(f).FindAll(data, blocks, masks);
}

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
