#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("ssse3")
#include "analysis/nibble_candidates.h"

namespace quorlen {

namespace {

// For the processors before AVX2 that have the byte shuffle.
struct Ssse3 {
  using Vector = __m128i;
  static constexpr int kLanes = 16;
  static Vector Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vector Table(const std::array<std::uint8_t, 16>& t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
  }
  static Vector Splat(char byte) { return _mm_set1_epi8(byte); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector HighNibbles(Vector v) { return And(_mm_srli_epi16(v, 4), Splat(0x0f)); }
  static Vector Lookup(Vector table, Vector index) { return _mm_shuffle_epi8(table, index); }
  static std::uint64_t Mask(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

}  // namespace

void FindCandidatesSsse3(const Fingerprints& f, const char* data, std::size_t blocks,
                         BlockMasks* masks) {
  NibbleCandidates<Ssse3>(f).FindAll(data, blocks, masks);
}

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
