/*
 * Builds the tables that tell which phrase can begin at a position. The constructor checks the
 * phrases, bounds the key by the shortest of them, makes an entry for each, and groups those that
 * share a key. Each group gets a slot of its own through a multiply-shift hash; the slot names a
 * lone phrase or a picker that decides by one more byte. The order matters: KeyOf needs key_mask_,
 * and ChooseMultiplier must size table_ before slots are stored.
 */
#include "scan/phrase_index.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/ascii.h"

namespace quorlen {

namespace {

constexpr int kEnd = 256;  // stands for the end of a phrase where a byte is compared

// Bytes come back as 0 to 255 whatever the sign of char, so none of them equals kEnd.
int ByteAt(std::string_view text, std::size_t offset) {
  return offset < text.size() ? static_cast<unsigned char>(text[offset]) : kEnd;
}

// The eight bytes of the text from `at`, zero past its end.
std::uint64_t Word(std::string_view text, std::size_t at) {
  char bytes[8] = {};
  if (at < text.size())
    std::memcpy(bytes, text.data() + at, std::min<std::size_t>(8, text.size() - at));
  return PhraseIndex::Load64(bytes);
}

// A count of 3 gives 0xffffff. Eight or more need their own case, as shifting a 64-bit value by 64
// is undefined.
std::uint64_t LowBytes(std::size_t count) {
  return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

}  // namespace

PhraseIndex::PhraseIndex(std::span<const Phrase> phrases)
    : phrases_(phrases.begin(), phrases.end()) {
  marker_ = static_cast<int>(phrases_.size());
  phrases_.push_back({kRecordMarker, kCounterCount, false});
  // The marker is counted here too. With the two entries added below, entry numbers reach at most
  // 128, which fits the single byte that slots and pickers hold.
  if (phrases_.size() > 127) throw std::length_error("at most 126 phrases");
  for (const Phrase& phrase : phrases_) {
    if (phrase.text.empty() || phrase.text.size() >= kReach) {
      throw std::length_error("a phrase must have 1 to 63 bytes");
    }
    key_size_ = std::min(key_size_, phrase.text.size());
    const auto begins = std::count_if(phrases_.begin(), phrases_.end(), [&](const Phrase& other) {
      return phrase.text.starts_with(other.text);
    });
    // A phrase counts itself, so with "A" and "AB" in the table the longer one gives 2.
    most_at_once_ = std::max(most_at_once_, static_cast<std::size_t>(begins));
  }
  key_mask_ = LowBytes(key_size_);
  for (int i = 0; i < static_cast<int>(phrases_.size()); ++i) entries_.push_back(MakeEntry(i));
  Entry& no_phrase = entries_.emplace_back();
  no_phrase.outcome.fill(static_cast<std::int16_t>(none()));
  Entry& several_phrases = entries_.emplace_back();
  several_phrases.outcome.fill(static_cast<std::int16_t>(several()));
  // The phrases that share their first bytes, in the order of the table.
  std::map<std::uint64_t, std::vector<int>> groups;
  for (int i = 0; i < static_cast<int>(phrases_.size()); ++i) {
    groups[KeyOf(phrases_[i].text)].push_back(i);
  }
  // Picker 0 is taken before MakeSlot adds its own, since the empty slots refer to it.
  pickers_.emplace_back().fill(0);
  std::vector<std::uint64_t> keys;
  for (const auto& [key, members] : groups) keys.push_back(key);
  ChooseMultiplier(keys);
  for (const auto& [key, members] : groups) table_[SlotOf(key)] = MakeSlot(members);
}

std::uint64_t PhraseIndex::KeyOf(std::string_view text) const { return Word(text, 0) & key_mask_; }

PhraseIndex::Entry PhraseIndex::MakeEntry(int phrase) const {
  Entry entry;
  const std::string_view text = phrases_[phrase].text;
  entry.phrase = static_cast<std::int16_t>(phrase);
  entry.text = text.data();
  entry.size = static_cast<std::uint8_t>(text.size());
  entry.rate = phrases_[phrase].rate;
  const std::size_t compared = std::min(text.size(), entry.bytes.size());
  for (std::size_t i = 0; i < compared; ++i) {
    entry.bytes[i] = static_cast<std::uint8_t>(text[i]);
    entry.mask[i] = 0xff;
  }
  if (entry.rate && text.size() < entry.no_digit.size()) entry.no_digit[text.size()] = 0xff;
  // A rate also needs a place in no_digit for the byte after it. A slow entry gives several() for
  // both outcomes, match or not.
  entry.slow =
      text.size() > entry.bytes.size() || (entry.rate && text.size() >= entry.no_digit.size());
  entry.outcome = {static_cast<std::int16_t>(entry.slow ? several() : phrase),
                   static_cast<std::int16_t>(entry.slow ? several() : none())};
  return entry;
}

// The first byte at which the slot's phrases differ tells which of them can begin at a position; a
// rate cannot where a digit follows it.
PhraseIndex::Slot PhraseIndex::MakeSlot(const std::vector<int>& members) {
  Slot slot;
  if (members.size() == 1) {
    slot.entry = static_cast<std::uint8_t>(members.front());
    return slot;
  }
  const auto no_phrase = static_cast<std::uint8_t>(none());
  const auto several_phrases = static_cast<std::uint8_t>(several());
  // The members share their key bytes, so the search starts after them. A shorter phrase differs
  // at its end, where ByteAt gives kEnd, so only identical texts agree up to kReach.
  std::size_t offset = key_size_;
  auto all_agree = [&](std::size_t at) {
    return std::all_of(members.begin(), members.end(), [&](int m) {
      return ByteAt(phrases_[m].text, at) == ByteAt(phrases_[members.front()].text, at);
    });
  };
  while (offset < kReach && all_agree(offset)) ++offset;
  slot.picker = static_cast<std::uint16_t>(pickers_.size());
  std::array<std::uint8_t, 256>& picker = pickers_.emplace_back();
  if (offset == kReach) {  // the same phrase twice: it counts twice
    picker.fill(several_phrases);
    return slot;
  }
  slot.offset = static_cast<std::uint8_t>(offset);
  for (int value = 0; value < 256; ++value) {
    std::uint8_t pick = no_phrase;
    for (const int m : members) {
      const Phrase& phrase = phrases_[m];
      // A member that ends at the offset fits whatever byte follows, except a digit after a rate.
      // With "AB" and "ABC" the offset is 2: 'C' fits both and picks several_phrases, another byte
      // picks "AB" alone, and a digit picks no_phrase if "AB" is a rate.
      const bool fits = ByteAt(phrase.text, offset) == value ||
                        (phrase.text.size() == offset && !(phrase.rate && IsDigit(value)));
      if (fits) pick = pick == no_phrase ? static_cast<std::uint8_t>(m) : several_phrases;
    }
    picker[value] = pick;
  }
  return slot;
}

// A multiply-shift hash that puts every key in a slot of its own; the search is deterministic,
// and the table grows when a small one has no such hash.
void PhraseIndex::ChooseMultiplier(const std::vector<std::uint64_t>& keys) {
  // The first size is 128 slots, with a shift of 57. Each size starts again from the same seed, so
  // the same keys give the same table.
  for (int bits = 7;; ++bits) {
    shift_ = 64 - bits;
    std::uint64_t candidate = 0x9e3779b97f4a7c15u;
    for (int attempt = 0; attempt < 100000; ++attempt) {
      candidate = candidate * 6364136223846793005u + 1442695040888963407u;
      // SlotOf depends on the multiplier and the shift, so both are set before the keys are tried.
      multiplier_ = candidate | 1;
      std::vector<bool> used(std::size_t{1} << bits);
      bool distinct = true;
      for (const std::uint64_t key : keys) {
        distinct = distinct && !used[SlotOf(key)];
        used[SlotOf(key)] = true;
      }
      if (distinct) {
        table_.assign(std::size_t{1} << bits, Slot{static_cast<std::uint8_t>(none()), 0, 0});
        return;
      }
    }
  }
}

}  // namespace quorlen
