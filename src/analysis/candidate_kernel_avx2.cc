/*
 * Finds candidates 32 positions at a time by handing the shared nibble kernel an AVX2 vector type
 * with its table load, shuffle and mask.
 */
#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("avx2")
#include "analysis/nibble_candidates.h"

namespace quorlen {
namespace {
struct Avx2 {
  using Bytes = std::uint8_t __attribute__((vector_size(32)));
  // The shuffle looks up within each 128-bit lane, so both lanes need the table.
  static Bytes Table(const std::array<std::uint8_t, 16>& t) {
    return Bytes(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()))));
  }
  static Bytes Lookup(Bytes t, Bytes i) {
    return Bytes(_mm256_shuffle_epi8(__m256i(t), __m256i(i)));
  }
  static std::uint64_t Mask(Bytes v) { return std::uint32_t(_mm256_movemask_epi8(__m256i(v))); }
};
}  // namespace

QUORLEN_NIBBLE_KERNEL(FindCandidatesAvx2, Avx2)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
