/*
 * Builds the nibble look-up kernel on 32-byte vectors, two to a block.
 */
#include "scan/candidate_kernel.h"
#include "scan/processor.h"

#if defined(QUORLEN_X86)

#include <immintrin.h>

// Opened before the kernel header so that its code is compiled for AVX2 too.
QUORLEN_BEGIN_TARGET("avx2")
#include "scan/kernels/nibble_candidates.h"

namespace quorlen {

QUORLEN_X86_OPERATIONS(Avx2, 32, __m256i, _mm256_shuffle_epi8, _mm256_movemask_epi8)
QUORLEN_NIBBLE_KERNEL(FindCandidatesAvx2, Avx2)

}  // namespace quorlen

QUORLEN_END_TARGET

#endif
