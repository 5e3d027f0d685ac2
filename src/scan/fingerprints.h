#ifndef QUORLEN_SCAN_FINGERPRINTS_H_
#define QUORLEN_SCAN_FINGERPRINTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/counters.h"

namespace quorlen {

// The first three bytes of every phrase, as the kernels look them up, derived from the phrase
// table. Each fingerprint is in one of eight buckets of look-alikes; a position may begin a phrase
// of bucket b when bit b survives the lookups of each place's low and high nibble.
struct Fingerprints {
  static constexpr int kPlaces = 3;
  static constexpr int kBuckets = 8;

  // The record marker counts as a phrase.
  explicit Fingerprints(std::span<const Phrase> phrases);

  std::array<std::array<std::uint8_t, 16>, kPlaces> low{};
  std::array<std::array<std::uint8_t, 16>, kPlaces> high{};
  // For the kernels that look up a whole byte: the buckets whose fingerprints hold each byte below
  // 128 at each place, exactly. A byte of 128 or more is looked up as that byte less 128, which
  // lets through more, never less: only a place that holds any byte holds such a byte.
  std::array<std::array<std::uint8_t, 128>, kPlaces> byte_buckets{};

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
  static std::size_t SlotOfGram(std::uint32_t gram) {
    return static_cast<std::size_t>((gram * kGramMultiplier) >> 16);
  }
  int stride = 1;
  std::uint32_t gram_mask = 0;
  std::array<std::uint8_t, 65536> gram_starts{};

 private:
  void AddGrams(std::span<const std::string_view> texts);
};

}  // namespace quorlen

#endif  // QUORLEN_SCAN_FINGERPRINTS_H_
