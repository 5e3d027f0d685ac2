#ifndef QUORLEN_SCAN_PHRASE_INDEX_H_
#define QUORLEN_SCAN_PHRASE_INDEX_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/counters.h"
#include "scan/processor.h"

#if defined(QUORLEN_VECTORS_SSE2)
#include <emmintrin.h>
#elif defined(QUORLEN_VECTORS_NEON)
#include <arm_neon.h>
#endif

namespace quorlen {

// Tells, at a position in a log, which phrase of a table begins there, with two table lookups and
// one comparison for nearly every candidate: a line holds about one, and chains of comparisons
// cost more in mispredicted branches than lookups do. Everything in it is derived from the
// table; the record marker is the phrase numbered phrases.size().
//
// The slot of a position is found by a hash of its first bytes (as many as the shortest phrase has,
// at most seven). In the slot, one byte at the position picks the phrase to compare: for a slot of
// one phrase any byte of it, and where several share a slot (the rates "at 1200" and "at 12000",
// the five node phrases) the first byte at which they differ.
class PhraseIndex {
 public:
  static constexpr int kNoMatch = -1;
  // Bytes that must be readable after a position handed to PhraseAt or Match.
  static constexpr std::size_t kReach = 64;

  explicit PhraseIndex(std::span<const Phrase> phrases);

  class Lookup;
  // The index's tables as plain pointers, for the scan to keep in registers.
  Lookup lookup() const;

  int marker() const { return marker_; }
  // What PhraseAt gives where no phrase begins, and where it cannot tell without Match.
  int none() const { return static_cast<int>(phrases_.size()); }
  int several() const { return none() + 1; }
  // The most phrases that may begin at one position: a phrase and the phrases it begins with.
  std::size_t most_at_once() const { return most_at_once_; }
  // The phrases, the marker last; each with the counter it raises.
  const std::vector<Phrase>& phrases() const { return phrases_; }

  static std::uint64_t Load64(const char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }

 private:
  // A phrase compared with the first 32 bytes at a position under a mask, and for a rate the byte
  // after it, which must not be a digit. A longer phrase and a rate of 16 bytes or more are slow:
  // they are compared byte by byte.
  struct Entry {
    alignas(16) std::array<std::uint8_t, 32> bytes{1};  // the entry of none matches nothing
    alignas(16) std::array<std::uint8_t, 32> mask{};
    alignas(16) std::array<std::uint8_t, 16> no_digit{};
    std::int16_t phrase = kNoMatch;
    // What PhraseAt gives when the bytes compared agree (0) and when they differ (1), indexed
    // rather than chosen by a branch; a slow entry leaves both to Match.
    std::array<std::int16_t, 2> outcome{kNoMatch, kNoMatch};
    std::uint8_t size = 0;
    bool rate = false;
    bool slow = false;
    const char* text = nullptr;

    // Whether the phrase does not begin at p, without a branch on the bytes; not for slow ones.
    bool Mismatch(const char* p) const;
    bool Matches(const char* p) const {
      if (!slow) return !Mismatch(p);
      if (std::memcmp(p, text, size) != 0) return false;
      return !rate || static_cast<unsigned char>(p[size] - '0') > 9;
    }
  };
  // The entry of a slot is its own entry plus what its picker table gives for the byte at
  // `offset`: where one phrase has the slot, the table of zeros; where several share it, the
  // table tells the entry by that byte, and the slot's own is 0. So no branch chooses.
  struct Slot {
    std::uint8_t entry = 0;
    std::uint8_t offset = 0;
    std::uint16_t picker = 0;
  };

  static std::size_t SlotOf(std::uint64_t key, std::uint64_t multiplier, int shift) {
    return static_cast<std::size_t>((key * multiplier) >> shift);
  }
  std::size_t SlotOf(std::uint64_t key) const { return SlotOf(key, multiplier_, shift_); }
  std::uint64_t KeyOf(std::string_view text) const;
  Entry MakeEntry(int phrase) const;
  Slot MakeSlot(const std::vector<int>& members);
  void ChooseMultiplier(const std::vector<std::uint64_t>& keys);

  std::vector<Phrase> phrases_;
  int marker_ = 0;
  std::size_t most_at_once_ = 1;
  std::size_t key_size_ = 7;
  std::uint64_t key_mask_ = 0;
  std::uint64_t multiplier_ = 0;
  int shift_ = 57;
  // One for each phrase, then the entries of none and several.
  std::vector<Entry> entries_;
  std::vector<std::array<std::uint8_t, 256>> pickers_;
  std::vector<Slot> table_;
};

class PhraseIndex::Lookup {
 public:
  explicit Lookup(const PhraseIndex& index)
      : key_mask_(index.key_mask_),
        multiplier_(index.multiplier_),
        shift_(index.shift_),
        table_(index.table_.data()),
        pickers_(index.pickers_.data()),
        entries_(index.entries_.data()),
        phrase_count_(index.phrases_.size()) {}

  // The phrase that begins at p, or none(); or several(), where only Match can tell. Nearly every
  // position is told without a branch on its bytes.
  int PhraseAt(const char* p) const {
    const Entry& entry = EntryAt(p);
    return entry.outcome[entry.Mismatch(p)];
  }

  // Calls found(phrase) for each phrase that begins at p.
  template <typename Found>
  void Match(const char* p, Found found) const {
    const Entry& entry = EntryAt(p);
    if (&entry != &entries_[phrase_count_ + 1]) {
      if (entry.Matches(p)) found(entry.phrase);
      return;
    }
    for (std::size_t e = 0; e < phrase_count_; ++e) {
      if (entries_[e].Matches(p)) found(entries_[e].phrase);
    }
  }

 private:
  const Entry& EntryAt(const char* p) const {
    const Slot& slot = table_[SlotOf(Load64(p) & key_mask_, multiplier_, shift_)];
    return entries_[slot.entry + pickers_[slot.picker][static_cast<unsigned char>(p[slot.offset])]];
  }

  std::uint64_t key_mask_;
  std::uint64_t multiplier_;
  int shift_;
  const Slot* table_;
  const std::array<std::uint8_t, 256>* pickers_;
  const Entry* entries_;
  std::size_t phrase_count_;
};

inline PhraseIndex::Lookup PhraseIndex::lookup() const { return Lookup(*this); }

#if defined(QUORLEN_VECTORS_SSE2)
inline bool PhraseIndex::Entry::Mismatch(const char* p) const {
  const auto at = [](const void* q) { return _mm_loadu_si128(static_cast<const __m128i*>(q)); };
  const __m128i first = at(p);
  const __m128i differ = _mm_or_si128(
      _mm_xor_si128(_mm_and_si128(first, at(mask.data())), at(bytes.data())),
      _mm_xor_si128(_mm_and_si128(at(p + 16), at(mask.data() + 16)), at(bytes.data() + 16)));
  const __m128i from_zero = _mm_sub_epi8(first, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
  const __m128i wrong = _mm_or_si128(differ, _mm_and_si128(digit, at(no_digit.data())));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(wrong, _mm_setzero_si128())) != 0xffff;
}
#elif defined(QUORLEN_VECTORS_NEON)
inline bool PhraseIndex::Entry::Mismatch(const char* p) const {
  const auto at = [](const void* q) { return vld1q_u8(static_cast<const std::uint8_t*>(q)); };
  const uint8x16_t first = at(p);
  const uint8x16_t differ =
      vorrq_u8(veorq_u8(vandq_u8(first, at(mask.data())), at(bytes.data())),
               veorq_u8(vandq_u8(at(p + 16), at(mask.data() + 16)), at(bytes.data() + 16)));
  const uint8x16_t digit = vcleq_u8(vsubq_u8(first, vdupq_n_u8('0')), vdupq_n_u8(9));
  return vmaxvq_u8(vorrq_u8(differ, vandq_u8(digit, at(no_digit.data())))) != 0;
}
#else
inline bool PhraseIndex::Entry::Mismatch(const char* p) const {
  const auto word = [](const std::uint8_t* q) { return Load64(reinterpret_cast<const char*>(q)); };
  std::uint64_t differ = 0;
  for (int w = 0; w < 4; ++w) {
    differ |= (Load64(p + 8 * w) & word(mask.data() + 8 * w)) ^ word(bytes.data() + 8 * w);
  }
  const bool digit_after = static_cast<unsigned char>(p[size] - '0') <= 9;
  return (differ != 0) | (rate & digit_after);
}
#endif

}  // namespace quorlen

#endif  // QUORLEN_SCAN_PHRASE_INDEX_H_
