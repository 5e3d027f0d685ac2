#include "scan/candidate_kernel.h"
#include "scan/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

QUORLEN_BEGIN_TARGET("ssse3")
#include "scan/kernels/nibble_candidates.h"

// For the processors before AVX2 that have the byte shuffle.
namespace quorlen {

QUORLEN_X86_OPERATIONS(Ssse3, 16, __m128i, _mm_shuffle_epi8, _mm_movemask_epi8)
QUORLEN_NIBBLE_KERNEL(FindCandidatesSsse3, Ssse3)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
