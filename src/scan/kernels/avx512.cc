/*
 * Builds the nibble look-up kernel on 64-byte vectors.
 */
#include "scan/candidate_kernel.h"
#include "scan/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

// avx512bw is named because the byte shuffle and the byte mask move are not in avx512f.
QUORLEN_BEGIN_TARGET("avx512f,avx512bw")
#include "scan/kernels/nibble_candidates.h"

// A whole block a step.
namespace quorlen {

QUORLEN_X86_OPERATIONS(Avx512, 64, __m512i, _mm512_shuffle_epi8, _mm512_movepi8_mask)
QUORLEN_NIBBLE_KERNEL(FindCandidatesAvx512, Avx512)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
