#include "analysis/candidate_kernel.h"
#include "analysis/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("avx512f,avx512bw")
#include "analysis/nibble_candidates.h"

// A whole block a step.
namespace quorlen {
namespace {
struct Avx512 {
  using Bytes = std::uint8_t __attribute__((vector_size(64)));
  // The table in each of the four lanes the shuffle looks up in.
  static Bytes Table(const std::array<std::uint8_t, 16>& t) {
    Bytes four;
    for (int lane = 0; lane < 4; ++lane)
      __builtin_memcpy(reinterpret_cast<char*>(&four) + 16 * lane, t.data(), 16);
    return four;
  }
  static Bytes Lookup(Bytes t, Bytes i) {
    return Bytes(_mm512_shuffle_epi8(__m512i(t), __m512i(i)));
  }
  static std::uint64_t Mask(Bytes v) { return _mm512_movepi8_mask(__m512i(v)); }
};
}  // namespace

QUORLEN_NIBBLE_KERNEL(FindCandidatesAvx512, Avx512)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
