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

// Tells, at a place in a log, which phrase of a table begins there, with one table lookup for
// nearly every candidate: a line holds about one, and chains of comparisons cost more in
// mispredicted branches than the lookup does. Everything in it is derived from the table; the
// record marker is the phrase numbered phrases.size().
//
// The slot of a place is found by its first bytes (as many as the shortest phrase has, at most
// seven). Where several phrases share a slot (the rates "at 1200" and "at 12000", the five node
// phrases), the first byte at which they differ picks the one to compare.
class PhraseIndex {
 public:
  static constexpr int kNoMatch = -1;
  // Bytes that must be readable after a place handed to Match.
  static constexpr std::size_t kReach = 64;

  explicit PhraseIndex(std::span<const Phrase> phrases);
  // The index of kPhrases.
  static const PhraseIndex& Standard();

  // Calls found(phrase) for each phrase that begins at p.
  template <typename Found>
  void Match(const char* p, Found found) const {
    const Slot& slot = table_[SlotOf(Load64(p) & key_mask_)];
    if (slot.count == 0 || slot.key != (Load64(p) & key_mask_)) return;
    if (slot.count == 1) {
      if (entries_[slot.first].Matches(p)) found(entries_[slot.first].phrase);
      return;
    }
    const std::int16_t pick = pickers_[slot.picker][static_cast<unsigned char>(p[slot.offset])];
    if (pick >= 0) {
      if (entries_[pick].Matches(p)) found(entries_[pick].phrase);
      return;
    }
    if (pick == kCompareAll) {
      for (int e = slot.first; e < slot.first + slot.count; ++e) {
        if (entries_[e].Matches(p)) found(entries_[e].phrase);
      }
    }
  }

  int marker() const { return marker_; }
  // The phrases, the marker last; each with the counter it raises.
  const std::vector<Phrase>& phrases() const { return phrases_; }

  static std::uint64_t Load64(const char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }

 private:
  static constexpr std::int16_t kNone = -1;
  static constexpr std::int16_t kCompareAll = -2;

  // A phrase compared by its 64-bit words: at its start, at its end and, for longer ones, between.
  struct Entry {
    int phrase = kNoMatch;
    std::size_t size = 0;
    bool rate = false;
    std::string_view text;
    std::array<std::uint64_t, 4> words{};

    bool Matches(const char* p) const;
  };
  struct Slot {
    std::uint64_t key = 0;
    int first = 0;
    int count = 0;
    std::size_t offset = 0;  // the byte that picks among several
    int picker = 0;
  };

  std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * multiplier_) >> shift_);
  }
  std::uint64_t KeyOf(std::string_view text) const;
  void AddPicker(Slot& slot);
  void ChooseMultiplier(const std::vector<std::uint64_t>& keys);

  std::vector<Phrase> phrases_;
  int marker_ = 0;
  std::size_t key_size_ = 7;
  std::uint64_t key_mask_ = 0;
  std::uint64_t multiplier_ = 0;
  int shift_ = 57;
  std::vector<Entry> entries_;
  std::vector<std::array<std::int16_t, 256>> pickers_;
  std::vector<Slot> table_;
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_PHRASE_INDEX_H_
