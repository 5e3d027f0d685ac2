/*
 * Finds candidates with plain SSE2 compares. SetsOf spreads the fingerprints' bytes into one set
 * of vectors per place, once a call; Scan16 then tests sixteen positions against those sets, and
 * four such scans at shifts 0, 16, 32 and 48 fill the masks of one block.
 */
#include "analysis/candidate_kernel.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

namespace quorlen {

namespace {

// Widened to 64 bits, so that a shift by 48 keeps the last part's bits.
std::uint64_t Mask(__m128i lanes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// Without a byte shuffle, each place is a set of bytes compared one by one: a position may begin
// a phrase when each of its first three bytes stands at that place in some fingerprint.
struct ByteSets {
  static constexpr std::size_t kMostBytes = 32;
  __m128i bytes[Fingerprints::kPlaces][kMostBytes];
  int count[Fingerprints::kPlaces] = {};
  bool any[Fingerprints::kPlaces] = {};
};

ByteSets SetsOf(const Fingerprints& f) {
  ByteSets sets;
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    const std::vector<char>& at = f.bytes_at[place];
    // A place with more than 32 bytes is taken to match everything: that lets more false
    // candidates through but loses no true one.
    sets.any[place] = at.size() > ByteSets::kMostBytes;
    if (sets.any[place]) continue;
    for (const char c : at) sets.bytes[place][sets.count[place]++] = _mm_set1_epi8(c);
  }
  return sets;
}

__m128i InSet(const ByteSets& sets, int place, __m128i v) {
  if (sets.any[place]) return _mm_set1_epi8(-1);
  __m128i in = _mm_setzero_si128();
  for (int i = 0; i < sets.count[place]; ++i) {
    in = _mm_or_si128(in, _mm_cmpeq_epi8(v, sets.bytes[place][i]));
  }
  return in;
}

void Scan16(const ByteSets& sets, const char* p, int shift, BlockMasks& block) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i candidates = InSet(sets, 0, v);
  for (int place = 1; place < Fingerprints::kPlaces; ++place) {
    // The shifted load lines up byte i + place with position i, so a phrase that starts at the
    // last position is still seen. It reaches place bytes past these sixteen, which must be
    // readable.
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + place));
    candidates = _mm_and_si128(candidates, InSet(sets, place, w));
  }
  const __m128i zero = _mm_setzero_si128();
  block.candidates |= Mask(candidates) << shift;
  block.cr |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << shift;
  block.lf |= Mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
  block.rare |= Mask(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, _mm_set1_epi8(26))))
                << shift;
}

}  // namespace

void FindCandidatesSse2(const Fingerprints& f, const char* data, std::size_t blocks,
                        BlockMasks* masks) {
  const ByteSets sets = SetsOf(f);
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockMasks block{0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) Scan16(sets, data + 64 * b + 16 * part, 16 * part, block);
    masks[b] = block;
  }
}

}  // namespace quorlen

#endif
