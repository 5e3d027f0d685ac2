#include "analysis/candidate_kernel.h"

#include <algorithm>
#include <bit>
#include <set>
#include <string>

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
  for (const Prefix& prefix : prefixes) {
    for (int place = 0; place < kPlaces; ++place) {
      std::vector<char>& at = bytes_at[place];
      if (prefix[place] == kAny) {
        at.clear();
        for (int c = 0; c < 256; ++c) at.push_back(static_cast<char>(c));
      } else if (std::find(at.begin(), at.end(), static_cast<char>(prefix[place])) == at.end()) {
        at.push_back(static_cast<char>(prefix[place]));
      }
    }
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        if ((prefix[0] == kAny || prefix[0] == first) &&
            (prefix[1] == kAny || prefix[1] == second)) {
          first_pairs[static_cast<std::size_t>(first * 256 + second)] = 1;
        }
      }
    }
  }
}

const Fingerprints& Fingerprints::Standard() {
  static const Fingerprints fingerprints(kPhrases);
  return fingerprints;
}

// Byte by byte: a position whose first two bytes begin a phrase. The bytes of the line rules are
// found in a loop of their own, which the compiler turns into vector code where it can.
void FindCandidatesPortably(const Fingerprints& f, const char* data, std::size_t blocks,
                            BlockMasks* masks) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const auto* p = reinterpret_cast<const unsigned char*>(data + 64 * b);
    std::uint64_t candidates = 0;
    for (int i = 0; i < 64; ++i) {
      candidates |= std::uint64_t{f.first_pairs[p[i] * 256u + p[i + 1]]} << i;
    }
    std::uint64_t cr = 0, lf = 0, rare = 0;
    for (int i = 0; i < 64; ++i) {
      cr |= std::uint64_t{p[i] == '\r'} << i;
      lf |= std::uint64_t{p[i] == '\n'} << i;
      rare |= std::uint64_t{p[i] == 0 || p[i] == 26} << i;
    }
    masks[b] = {candidates, cr, lf, rare};
  }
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
