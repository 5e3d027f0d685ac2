#include "analysis/candidate_kernel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <string>

#include "analysis/sampled_candidates.h"

namespace quorlen {

namespace {

// The bytes a position may hold at each place of a fingerprint: the phrase's byte, or any byte
// where the phrase is shorter.
using Prefix = std::array<int, Fingerprints::kPlaces>;  // -1: any byte
constexpr int kAny = -1;

// How many byte triples a bucket lets through as candidates.
double Admitted(const std::array<std::array<std::uint16_t, 2>, Fingerprints::kPlaces>& nibbles) {
  double count = 1;
  for (const auto& place : nibbles) {
    count *= std::popcount(place[0]) * std::popcount(place[1]);
  }
  return count;
}

void AddNibbles(std::array<std::array<std::uint16_t, 2>, Fingerprints::kPlaces>& nibbles,
                const Prefix& prefix) {
  for (int place = 0; place < Fingerprints::kPlaces; ++place) {
    if (prefix[place] == kAny) {
      nibbles[place] = {0xffff, 0xffff};
    } else {
      nibbles[place][0] |= static_cast<std::uint16_t>(1u << (prefix[place] & 15));
      nibbles[place][1] |= static_cast<std::uint16_t>(1u << (prefix[place] >> 4));
    }
  }
}

}  // namespace

Fingerprints::Fingerprints(std::span<const Phrase> phrases) {
  std::vector<std::string_view> texts;
  for (const Phrase& phrase : phrases) texts.push_back(phrase.text);
  texts.push_back(kRecordMarker);
  std::set<Prefix> prefixes;
  for (const std::string_view text : texts) {
    Prefix prefix;
    for (int place = 0; place < kPlaces; ++place) {
      prefix[place] =
          place < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[place]) : kAny;
    }
    prefixes.insert(prefix);
  }
  // Each fingerprint starts as a group of its own; the two groups whose union admits the fewest
  // triples beyond what they admit apart are merged, until eight are left.
  using Nibbles = std::array<std::array<std::uint16_t, 2>, kPlaces>;
  std::vector<Nibbles> groups;
  for (const Prefix& prefix : prefixes) {
    Nibbles nibbles{};
    AddNibbles(nibbles, prefix);
    groups.push_back(nibbles);
  }
  auto merged = [](const Nibbles& a, const Nibbles& b) {
    Nibbles both;
    for (int place = 0; place < kPlaces; ++place) {
      both[place] = {static_cast<std::uint16_t>(a[place][0] | b[place][0]),
                     static_cast<std::uint16_t>(a[place][1] | b[place][1])};
    }
    return both;
  };
  while (groups.size() > kBuckets) {
    std::size_t best_a = 0, best_b = 1;
    double best_growth = -1;
    for (std::size_t a = 0; a < groups.size(); ++a) {
      for (std::size_t b = a + 1; b < groups.size(); ++b) {
        const double growth =
            Admitted(merged(groups[a], groups[b])) - Admitted(groups[a]) - Admitted(groups[b]);
        if (best_growth < 0 || growth < best_growth) {
          best_a = a;
          best_b = b;
          best_growth = growth;
        }
      }
    }
    groups[best_a] = merged(groups[best_a], groups[best_b]);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(best_b));
  }
  std::array<Nibbles, kBuckets> buckets{};
  std::copy(groups.begin(), groups.end(), buckets.begin());
  for (int b = 0; b < kBuckets; ++b) {
    for (int place = 0; place < kPlaces; ++place) {
      for (int nibble = 0; nibble < 16; ++nibble) {
        if (buckets[b][place][0] & (1u << nibble)) low[place][nibble] |= 1u << b;
        if (buckets[b][place][1] & (1u << nibble)) high[place][nibble] |= 1u << b;
      }
    }
  }
  AddGrams(texts);
}

void Fingerprints::AddGrams(std::span<const std::string_view> texts) {
  std::size_t shortest = texts.front().size();
  for (const std::string_view text : texts) shortest = std::min(shortest, text.size());
  const std::size_t gram = std::min<std::size_t>(4, shortest);
  stride = static_cast<int>(std::min<std::size_t>(8, shortest - gram + 1));
  gram_mask = gram == 4 ? ~std::uint32_t{0} : (std::uint32_t{1} << (8 * gram)) - 1;
  for (const std::string_view text : texts) {
    for (int j = 0; j < stride; ++j) {
      std::uint32_t bytes = 0;
      for (std::size_t i = 0; i < gram; ++i) {
        bytes |= std::uint32_t{static_cast<unsigned char>(text[j + i])} << (8 * i);
      }
      gram_starts[SlotOfGram(bytes)] |= static_cast<std::uint8_t>(1u << (stride - 1 - j));
    }
  }
}

const Fingerprints& Fingerprints::Standard() {
  static const Fingerprints fingerprints(kPhrases);
  return fingerprints;
}

// A looked-up position x marks the places x - j where a phrase may begin; most positions mark
// none. Places before the data belong to the blocks before, places after it to those after.
void FindCandidatesByAnyStride(const Fingerprints& f, const char* data, std::size_t blocks,
                               BlockMasks* masks) {
  for (std::size_t b = 0; b < blocks; ++b) masks[b].candidates = 0;
  const auto stride = static_cast<std::size_t>(f.stride);
  const std::size_t end = kBlockBytes * blocks;
  for (std::size_t x = 0; x < end + stride - 1; x += stride) {
    const std::uint32_t gram = Fingerprints::FourBytesAt(data + x);
    std::uint32_t starts = f.gram_starts[Fingerprints::SlotOfGram(gram & f.gram_mask)];
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t place = x + static_cast<std::size_t>(std::countr_zero(starts));
      // The place x - j, as bit stride - 1 - j stands for it; below stride - 1 it is before the
      // data.
      if (place < stride - 1 || place - (stride - 1) >= end) continue;
      const std::size_t at = place - (stride - 1);
      masks[at / kBlockBytes].candidates |= std::uint64_t{1} << (at % kBlockBytes);
    }
  }
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLowSevenBits = 0x7f7f7f7f7f7f7f7fu;

// Bit 7 of each byte of the word that equals `byte`.
std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (byte * kOnes);
  return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Bit 7 of each byte, gathered into the low eight bits.
std::uint64_t Gathered(std::uint64_t high_bits) {
  return ((high_bits >> 7) * 0x0102040810204080u) >> 56;
}

}  // namespace

// Eight bytes at a time: a word holds a byte of the line rules only where some byte is below 27,
// which one subtraction tells, and most words hold none.
void FindCandidatesPortably(const Fingerprints& f, const char* data, std::size_t blocks,
                            BlockMasks* masks) {
  FindSampledCandidates(f, data, blocks, masks, [&f](const char* block, BlockMasks& m) {
    std::uint64_t cr = 0, lf = 0, rare = 0;
    for (int word = 0; word < 8; ++word) {
      std::uint64_t bytes;
      std::memcpy(&bytes, block + 8 * word, sizeof bytes);
      // The first byte lowest, as the gathering below takes them.
      if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
      if (((bytes - 27 * kOnes) & ~bytes & ~kLowSevenBits) == 0) continue;
      cr |= Gathered(BytesEqual(bytes, '\r')) << (8 * word);
      lf |= Gathered(BytesEqual(bytes, '\n')) << (8 * word);
      rare |= Gathered(BytesEqual(bytes, 0) | BytesEqual(bytes, 26)) << (8 * word);
    }
    m.cr = cr;
    m.lf = lf;
    m.rare = rare;
    return PlacesMarkedBy(f, block, 16);
  });
}

namespace {

bool Always() { return true; }

#if defined(__x86_64__) || defined(__i386__)
bool HasSsse3() { return __builtin_cpu_supports("ssse3"); }
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

constexpr CandidateKernel kKernels[] = {
    {"portable", Always, FindCandidatesPortably},
#if defined(__x86_64__) || defined(__i386__)
    {"sse2", Always, FindCandidatesSse2},         {"ssse3", HasSsse3, FindCandidatesSsse3},
    {"avx2", HasAvx2, FindCandidatesAvx2},
#endif
#if defined(__aarch64__)
    {"neon", Always, FindCandidatesNeon},
#endif
};

}  // namespace

std::span<const CandidateKernel> CandidateKernels() { return kKernels; }

const CandidateKernel& FastestKernel() {
  for (auto k = std::rbegin(kKernels); k != std::rend(kKernels); ++k) {
    if (k->runs_here()) return *k;
  }
  return kKernels[0];
}

const CandidateKernel* KernelNamed(std::string_view name) {
  for (const CandidateKernel& kernel : kKernels) {
    if (kernel.name == name && kernel.runs_here()) return &kernel;
  }
  return nullptr;
}

std::string KernelsThatRunHere() {
  std::string names;
  for (const CandidateKernel& kernel : kKernels) {
    if (kernel.runs_here()) names += (names.empty() ? "" : " ") + std::string(kernel.name);
  }
  return names;
}

}  // namespace quorlen
