#ifndef QUORLEN_SCAN_FINGERPRINTS_H_
#define QUORLEN_SCAN_FINGERPRINTS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/counters.h"

namespace quorlen {

// The first three bytes of every phrase, as the kernels look them up, derived from the phrase
// table. Each fingerprint is in one of eight buckets of look-alikes; a position may begin a phrase
// of bucket b when bit b survives the lookups of each place's low and high nibble. Derived when
// compiling for the standard table (StandardFingerprints), at run time for another.
struct Fingerprints {
  static constexpr int kPlaces = 3;
  static constexpr int kBuckets = 8;

  // The record marker counts as a phrase.
  constexpr explicit Fingerprints(std::span<const Phrase> phrases);

  std::array<std::array<std::uint8_t, 16>, kPlaces> low{};
  std::array<std::array<std::uint8_t, 16>, kPlaces> high{};
  // For the kernels that look up a whole byte: the buckets whose fingerprints hold each byte below
  // 128 at each place, exactly. A byte of 128 or more is looked up as that byte less 128, which
  // lets through more, never less: only a place that holds any byte holds such a byte.
  std::array<std::array<std::uint8_t, 128>, kPlaces> byte_buckets{};
  // The same for the byte kFarPlace bytes on, which tells the "at " of a record's "logged off at
  // 08-26-94" from the "at " of a rate, and its bucket's other look-alikes: a phrase shorter than
  // that lets every byte through there.
  static constexpr int kFarPlace = 5;
  std::array<std::uint8_t, 128> far_byte_buckets{};
  // And by its nibbles, for the kernels that look up nibbles.
  std::array<std::uint8_t, 16> far_low{};
  std::array<std::uint8_t, 16> far_high{};

  // For the kernels without a byte shuffle: every stride-th position of a log is looked up by its
  // first gram bytes in a table that tells, as bit stride - 1 - j, whether some phrase holds those
  // bytes at its byte j, for j below the stride. A phrase is at least stride + gram - 1 bytes
  // long, so one of its first stride bytes is looked up.
  static constexpr std::uint32_t kGramMultiplier = 0x9e3779b1u;
  // Four bytes from p, the first lowest, whatever the byte order of the machine.
  static std::uint32_t FourBytesAt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | std::uint32_t{u[1]} << 8 | std::uint32_t{u[2]} << 16 | std::uint32_t{u[3]} << 24;
  }
  static constexpr std::size_t SlotOfGram(std::uint32_t gram) {
    return static_cast<std::size_t>((gram * kGramMultiplier) >> 16);
  }
  int stride = 1;
  std::uint32_t gram_mask = 0;
  std::array<std::uint8_t, 65536> gram_starts{};

 private:
  // The bytes a position may hold at each place of a fingerprint: the phrase's byte, or any byte
  // (kAny) where the phrase is shorter.
  static constexpr int kAny = -1;
  using Prefix = std::array<int, kPlaces>;
  // The nibbles a group of fingerprints lets through at each place, low and high, as bits.
  using Nibbles = std::array<std::array<std::uint16_t, 2>, kPlaces>;
  static constexpr int Bits(std::uint16_t word) {
    int count = 0;
    for (; word != 0; word &= static_cast<std::uint16_t>(word - 1)) ++count;
    return count;
  }
  // How many byte triples a group lets through as candidates.
  static constexpr double Admitted(const Nibbles& nibbles) {
    double count = 1;
    for (const auto& place : nibbles) count *= Bits(place[0]) * Bits(place[1]);
    return count;
  }
  static constexpr Nibbles NibblesOf(const Prefix& prefix);
  static constexpr Nibbles Merged(const Nibbles& a, const Nibbles& b);
  constexpr void AddGrams(std::span<const std::string_view> texts);
};

constexpr Fingerprints::Nibbles Fingerprints::NibblesOf(const Prefix& prefix) {
  Nibbles nibbles{};
  for (int place = 0; place < kPlaces; ++place) {
    if (prefix[place] == kAny) {
      nibbles[place] = {0xffff, 0xffff};
    } else {
      nibbles[place][0] = static_cast<std::uint16_t>(1u << (prefix[place] & 15));
      nibbles[place][1] = static_cast<std::uint16_t>(1u << (prefix[place] >> 4));
    }
  }
  return nibbles;
}

constexpr Fingerprints::Nibbles Fingerprints::Merged(const Nibbles& a, const Nibbles& b) {
  Nibbles both{};
  for (int place = 0; place < kPlaces; ++place) {
    both[place] = {static_cast<std::uint16_t>(a[place][0] | b[place][0]),
                   static_cast<std::uint16_t>(a[place][1] | b[place][1])};
  }
  return both;
}

constexpr Fingerprints::Fingerprints(std::span<const Phrase> phrases) {
  std::vector<std::string_view> texts;
  for (const Phrase& phrase : phrases) texts.push_back(phrase.text);
  texts.push_back(kRecordMarker);
  std::vector<Prefix> prefixes;
  for (const std::string_view text : texts) {
    Prefix prefix{};
    for (int place = 0; place < kPlaces; ++place) {
      prefix[place] =
          place < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[place]) : kAny;
    }
    prefixes.push_back(prefix);
  }
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  // Each fingerprint starts as a group of its own; the two groups whose union admits the fewest
  // triples beyond what they admit apart are merged, until eight are left.
  std::vector<Nibbles> groups;
  std::vector<std::vector<Prefix>> members;  // the fingerprints of each group
  for (const Prefix& prefix : prefixes) {
    groups.push_back(NibblesOf(prefix));
    members.push_back({prefix});
  }
  while (groups.size() > kBuckets) {
    std::size_t best_a = 0, best_b = 1;
    double best_growth = -1;
    for (std::size_t a = 0; a < groups.size(); ++a) {
      for (std::size_t b = a + 1; b < groups.size(); ++b) {
        const double growth =
            Admitted(Merged(groups[a], groups[b])) - Admitted(groups[a]) - Admitted(groups[b]);
        if (best_growth < 0 || growth < best_growth) {
          best_a = a;
          best_b = b;
          best_growth = growth;
        }
      }
    }
    groups[best_a] = Merged(groups[best_a], groups[best_b]);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(best_b));
    members[best_a].insert(members[best_a].end(), members[best_b].begin(), members[best_b].end());
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(best_b));
  }
  for (std::size_t b = 0; b < members.size(); ++b) {
    for (const Prefix& prefix : members[b]) {
      for (int place = 0; place < kPlaces; ++place) {
        for (int value = 0; value < 128; ++value) {
          if (prefix[place] == kAny || (prefix[place] & 127) == value) {
            byte_buckets[place][value] |= static_cast<std::uint8_t>(1u << b);
          }
        }
      }
    }
  }
  for (const std::string_view text : texts) {
    Prefix prefix{};
    for (int place = 0; place < kPlaces; ++place) {
      prefix[place] =
          place < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[place]) : kAny;
    }
    for (std::size_t b = 0; b < members.size(); ++b) {
      if (std::find(members[b].begin(), members[b].end(), prefix) == members[b].end()) continue;
      const bool any = static_cast<int>(text.size()) <= kFarPlace;
      const int far = any ? 0 : static_cast<unsigned char>(text[kFarPlace]);
      for (int value = 0; value < 128; ++value) {
        if (any || (far & 127) == value) {
          far_byte_buckets[value] |= static_cast<std::uint8_t>(1u << b);
        }
      }
      for (int nibble = 0; nibble < 16; ++nibble) {
        if (any || (far & 15) == nibble) far_low[nibble] |= static_cast<std::uint8_t>(1u << b);
        if (any || (far >> 4) == nibble) far_high[nibble] |= static_cast<std::uint8_t>(1u << b);
      }
    }
  }
  for (std::size_t b = 0; b < groups.size(); ++b) {
    for (int place = 0; place < kPlaces; ++place) {
      for (int nibble = 0; nibble < 16; ++nibble) {
        if (groups[b][place][0] & (1u << nibble)) low[place][nibble] |= 1u << b;
        if (groups[b][place][1] & (1u << nibble)) high[place][nibble] |= 1u << b;
      }
    }
  }
  AddGrams(texts);
}

constexpr void Fingerprints::AddGrams(std::span<const std::string_view> texts) {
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

// The fingerprints of the standard phrase table, made when compiling: nothing of them is derived
// at start-up, and the pages of the tables a kernel does not look at are never touched.
const Fingerprints& StandardFingerprints();

}  // namespace quorlen

#endif  // QUORLEN_SCAN_FINGERPRINTS_H_
