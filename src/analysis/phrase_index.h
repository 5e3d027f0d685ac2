#ifndef QUORLEN_ANALYSIS_PHRASE_INDEX_H_
#define QUORLEN_ANALYSIS_PHRASE_INDEX_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/phrase_table.h"

namespace quorlen {

// Tells, at a place in a log, which phrase of a table begins there, with two table lookups and
// one comparison for nearly every candidate: a line holds about one, and chains of comparisons
// cost more in mispredicted branches than lookups do. Everything in it is derived from the
// table; the record marker is the phrase numbered phrases.size().
//
// The slot of a place is found by a hash of its first bytes (as many as the shortest phrase has,
// at most seven). In the slot, one byte of the place picks the phrase to compare: for a slot of
// one phrase any byte of it, and where several share a slot (the rates "at 1200" and "at 12000",
// the five node phrases) the first byte at which they differ.
class PhraseIndex {
 public:
  static constexpr int kNoMatch = -1;
  // Bytes that must be readable after a place handed to Match.
  static constexpr std::size_t kReach = 64;

  explicit PhraseIndex(std::span<const Phrase> phrases);
  // The index of kPhrases.
  static const PhraseIndex& Standard();

  class Lookup;
  // The index's tables as plain pointers, for the scan to keep in registers.
  Lookup lookup() const;

  int marker() const { return marker_; }
  // The phrases, the marker last; each with the counter it raises.
  const std::vector<Phrase>& phrases() const { return phrases_; }

  static std::uint64_t Load64(const char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }

 private:
  static constexpr std::int8_t kNone = -1;
  static constexpr std::int8_t kCompareAll = -2;

  // A phrase of up to 32 bytes compared as four 64-bit words, at its start, at its end and, for
  // longer ones, between (a word it does not need compares its start again); a shorter phrase
  // than eight bytes has them masked. A longer phrase than 32 bytes is compared byte by byte too.
  // A rate must not be followed by a digit.
  struct Entry {
    std::array<std::uint64_t, 4> words{1, 1, 1, 1};
    std::uint64_t mask = 0;  // nothing matches an empty slot's entry
    std::array<std::uint8_t, 4> at{};
    std::int16_t phrase = kNoMatch;
    std::uint8_t size = 0;
    bool rate = false;
    const char* text = nullptr;

    bool Matches(const char* p) const {
      const std::uint64_t differ =
          ((Load64(p + at[0]) & mask) ^ words[0]) | ((Load64(p + at[1]) & mask) ^ words[1]) |
          ((Load64(p + at[2]) & mask) ^ words[2]) | ((Load64(p + at[3]) & mask) ^ words[3]);
      if (differ != 0) return false;
      if (size > 32 && std::memcmp(p, text, size) != 0) return false;
      return !rate || static_cast<unsigned char>(p[size] - '0') > 9;
    }
  };
  // The phrase of a slot that holds one; where several share it, a byte of the place picks.
  struct Slot {
    Entry entry;
    std::uint16_t picker = 0;  // 0: the slot's own entry
    std::uint8_t offset = 0;   // the byte that picks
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
  std::size_t key_size_ = 7;
  std::uint64_t key_mask_ = 0;
  std::uint64_t multiplier_ = 0;
  int shift_ = 57;
  std::vector<Entry> entries_;
  std::vector<std::array<std::int8_t, 256>> pickers_;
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
        entry_count_(index.entries_.size()) {}

  // Calls found(phrase) for each phrase that begins at p.
  template <typename Found>
  void Match(const char* p, Found found) const {
    const Slot& slot = table_[SlotOf(Load64(p) & key_mask_, multiplier_, shift_)];
    if (slot.picker == 0) {
      if (slot.entry.Matches(p)) found(slot.entry.phrase);
      return;
    }
    const std::int8_t pick = pickers_[slot.picker][static_cast<unsigned char>(p[slot.offset])];
    if (pick >= 0) {
      if (entries_[pick].Matches(p)) found(entries_[pick].phrase);
    } else if (pick == kCompareAll) {
      for (std::size_t e = 0; e < entry_count_; ++e) {
        if (entries_[e].Matches(p)) found(entries_[e].phrase);
      }
    }
  }

 private:
  std::uint64_t key_mask_;
  std::uint64_t multiplier_;
  int shift_;
  const Slot* table_;
  const std::array<std::int8_t, 256>* pickers_;
  const Entry* entries_;
  std::size_t entry_count_;
};

inline PhraseIndex::Lookup PhraseIndex::lookup() const { return Lookup(*this); }

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_PHRASE_INDEX_H_
