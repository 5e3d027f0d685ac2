#include "analysis/candidate_kernel.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>

namespace quorlen {

namespace {

// For each of the three byte places: a bucket mask per low nibble and per high nibble. A position
// may begin a phrase of bucket b when bit b survives all six lookups.
struct NibbleTables {
  std::array<std::array<std::uint8_t, 16>, 3> low{};
  std::array<std::array<std::uint8_t, 16>, 3> high{};
};

NibbleTables BuildTables() {
  NibbleTables tables;
  for (std::size_t f = 0; f < kFingerprintCount; ++f) {
    const auto bit = static_cast<std::uint8_t>(1u << kFingerprints[f].bucket);
    for (int place = 0; place < 3; ++place) {
      const auto c = static_cast<unsigned char>(kFingerprints[f].bytes[place]);
      tables.low[place][c & 15] |= bit;
      tables.high[place][c >> 4] |= bit;
    }
  }
  return tables;
}

__attribute__((target("avx2"))) __m256i Broadcast(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

struct Kernel {
  __m256i low[3];
  __m256i high[3];
};

__attribute__((target("avx2"))) std::uint32_t Candidates32(const Kernel& k, const char* p) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  __m256i buckets = _mm256_set1_epi8(-1);
  for (int place = 0; place < 3; ++place) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + place));
    const __m256i lo = _mm256_shuffle_epi8(k.low[place], _mm256_and_si256(v, nibble));
    const __m256i hi =
        _mm256_shuffle_epi8(k.high[place], _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    buckets = _mm256_and_si256(buckets, _mm256_and_si256(lo, hi));
  }
  const __m256i none = _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

__attribute__((target("avx2"))) std::uint32_t LineEnds32(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))));
}

}  // namespace

__attribute__((target("avx2"))) void FindCandidatesAvx2(const char* data, std::size_t blocks,
                                                        BlockMasks* masks) {
  static const NibbleTables tables = BuildTables();
  Kernel k;
  for (int place = 0; place < 3; ++place) {
    k.low[place] = Broadcast(tables.low[place]);
    k.high[place] = Broadcast(tables.high[place]);
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* p = data + 64 * b;
    masks[b].candidates = Candidates32(k, p) | (std::uint64_t{Candidates32(k, p + 32)} << 32);
    masks[b].line_ends = LineEnds32(p) | (std::uint64_t{LineEnds32(p + 32)} << 32);
  }
}

}  // namespace quorlen

#else

namespace quorlen {

void FindCandidatesAvx2(const char* data, std::size_t blocks, BlockMasks* masks) {
  FindCandidatesPortably(data, blocks, masks);
}

}  // namespace quorlen

#endif
