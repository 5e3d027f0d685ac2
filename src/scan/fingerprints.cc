#include "scan/fingerprints.h"

#include <algorithm>
#include <bit>
#include <set>
#include <vector>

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
  std::vector<std::vector<Prefix>> members;  // the fingerprints of each group
  for (const Prefix& prefix : prefixes) {
    Nibbles nibbles{};
    AddNibbles(nibbles, prefix);
    groups.push_back(nibbles);
    members.push_back({prefix});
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

}  // namespace quorlen
