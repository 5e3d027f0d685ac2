/*
 * Finds candidates 16 positions at a time by handing the shared nibble kernel a 128-bit vector
 * type with its table load, shuffle and mask.
 */
#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("ssse3")
#include "analysis/nibble_candidates.h"

// For the processors before AVX2 that have the byte shuffle.
namespace quorlen {
namespace {
struct Ssse3 {
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  static Bytes Table(const std::array<std::uint8_t, 16>& t) {
    return Bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
  }
  // An index byte with its top bit set gives 0; otherwise its low four bits choose.
  static Bytes Lookup(Bytes t, Bytes i) { return Bytes(_mm_shuffle_epi8(__m128i(t), __m128i(i))); }
  static std::uint64_t Mask(Bytes v) { return std::uint32_t(_mm_movemask_epi8(__m128i(v))); }
};
}  // namespace

QUORLEN_NIBBLE_KERNEL(FindCandidatesSsse3, Ssse3)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
