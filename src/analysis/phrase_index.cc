/*
 * Builds a hash table that leads from the first bytes at a place in the text to the phrases that
 * may begin there. The constructor groups the phrases by key, lays each group side by side in
 * entries_, and gives a group of several a picker that chooses by one further byte. Only then is a
 * multiplier sought that keeps the keys apart, and the slots are placed with it. Entry::Matches
 * confirms a phrase in full.
 */
#include "analysis/phrase_index.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace quorlen {

namespace {

constexpr int kEnd = 256;  // stands for the end of a phrase where a byte is compared

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ByteAt(std::string_view text, std::size_t offset) {
  return offset < text.size() ? static_cast<unsigned char>(text[offset]) : kEnd;
}

// Pads with zeros past the end of the text. `at` must not exceed the text's size, or the
// subtraction wraps around.
std::uint64_t Word(std::string_view text, std::size_t at) {
  char bytes[8] = {};
  std::memcpy(bytes, text.data() + at, std::min<std::size_t>(8, text.size() - at));
  return PhraseIndex::Load64(bytes);
}

}  // namespace

// Two words that overlap cover any size from 9 to 16: for 11 bytes they span bytes 0 to 7 and 3 to
// 10. Four do the same up to 32. Eight bytes at p must be readable even for a shorter phrase, and
// a rate also reads the byte after its end.
bool PhraseIndex::Entry::Matches(const char* p) const {
  bool same;
  if (size <= 8) {
    const std::uint64_t mask = size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
    same = (Load64(p) & mask) == words[0];
  } else if (size <= 16) {
    same = Load64(p) == words[0] && Load64(p + size - 8) == words[1];
  } else if (size <= 32) {
    same = Load64(p) == words[0] && Load64(p + size - 8) == words[1] && Load64(p + 8) == words[2] &&
           Load64(p + size - 16) == words[3];
  } else {
    same = std::memcmp(p, text.data(), size) == 0;
  }
  return same && !(rate && IsDigit(p[size]));
}

PhraseIndex::PhraseIndex(std::span<const Phrase> phrases)
    : phrases_(phrases.begin(), phrases.end()) {
  marker_ = static_cast<int>(phrases_.size());
  // The record marker joins as the last phrase, so it is grouped and matched like the others and
  // marker_ is its index.
  phrases_.push_back({kRecordMarker, kCounterCount, false});
  for (const Phrase& phrase : phrases_) {
    if (phrase.text.empty() || phrase.text.size() >= kReach) {
      throw std::length_error("a phrase must have 1 to 63 bytes");
    }
    key_size_ = std::min(key_size_, phrase.text.size());
  }
  // Every key has as many bytes as the shortest phrase allows. The shift is defined only while
  // key_size_ is below 8.
  key_mask_ = (std::uint64_t{1} << (8 * key_size_)) - 1;
  // The phrases that share their first bytes, in the order of the table.
  std::map<std::uint64_t, std::vector<int>> groups;
  for (int i = 0; i < static_cast<int>(phrases_.size()); ++i) {
    groups[KeyOf(phrases_[i].text)].push_back(i);
  }
  std::vector<Slot> slots;
  std::vector<std::uint64_t> keys;
  for (const auto& [key, members] : groups) {
    Slot slot;
    slot.key = key;
    slot.first = static_cast<int>(entries_.size());
    slot.count = static_cast<int>(members.size());
    for (const int i : members) {
      Entry entry;
      entry.phrase = i;
      entry.text = phrases_[i].text;
      entry.size = entry.text.size();
      entry.rate = phrases_[i].rate;
      const std::size_t n = entry.size;
      entry.words = {Word(entry.text, 0), n > 8 ? Word(entry.text, n - 8) : 0,
                     n > 16 ? Word(entry.text, 8) : 0, n > 16 ? Word(entry.text, n - 16) : 0};
      entries_.push_back(entry);
    }
    if (slot.count > 1) AddPicker(slot);
    slots.push_back(slot);
    keys.push_back(key);
  }
  ChooseMultiplier(keys);
  for (const Slot& slot : slots) table_[SlotOf(slot.key)] = slot;
}

const PhraseIndex& PhraseIndex::Standard() {
  static const PhraseIndex index(kPhrases);
  return index;
}

std::uint64_t PhraseIndex::KeyOf(std::string_view text) const { return Word(text, 0) & key_mask_; }

// The first byte at which the slot's phrases differ tells which of them can begin at a place; a
// rate cannot where a digit follows it.
void PhraseIndex::AddPicker(Slot& slot) {
  const auto members = std::span(entries_).subspan(slot.first, slot.count);
  std::size_t offset = key_size_;
  auto all_agree = [&](std::size_t at) {
    return std::all_of(members.begin(), members.end(), [&](const Entry& e) {
      return ByteAt(e.text, at) == ByteAt(members.front().text, at);
    });
  };
  while (offset < kReach && all_agree(offset)) ++offset;
  slot.picker = static_cast<int>(pickers_.size());
  std::array<std::int16_t, 256>& picker = pickers_.emplace_back();
  // Every text is shorter than kReach and ends compare as kEnd, so agreement this far means the
  // texts are identical.
  if (offset == kReach) {  // the same phrase twice: it counts twice
    slot.offset = 0;
    picker.fill(kCompareAll);
    return;
  }
  slot.offset = offset;
  for (int value = 0; value < 256; ++value) {
    std::int16_t pick = kNone;
    // For the rates "at 1200" and "at 12000" the offset is 7. The byte '0' picks the longer one,
    // since a digit rules out the shorter; a space picks the shorter. Where several entries fit,
    // the byte cannot decide and all must be compared.
    for (int e = slot.first; e < slot.first + slot.count; ++e) {
      const Entry& entry = entries_[e];
      const bool fits =
          ByteAt(entry.text, slot.offset) == value ||
          (entry.size == slot.offset && !(entry.rate && IsDigit(static_cast<char>(value))));
      if (fits) pick = pick == kNone ? static_cast<std::int16_t>(e) : kCompareAll;
    }
    picker[value] = pick;
  }
}

// A multiply-shift hash that puts every key in a slot of its own; the search is deterministic,
// and the table grows when a small one has no such hash.
void PhraseIndex::ChooseMultiplier(const std::vector<std::uint64_t>& keys) {
  for (int bits = 7;; ++bits) {
    shift_ = 64 - bits;
    std::uint64_t candidate = 0x9e3779b97f4a7c15u;
    for (int attempt = 0; attempt < 100000; ++attempt) {
      candidate = candidate * 6364136223846793005u + 1442695040888963407u;
      // An odd multiplier maps different keys to different 64-bit products, so keys can collide
      // only through the bits that the shift drops.
      multiplier_ = candidate | 1;
      std::vector<bool> used(std::size_t{1} << bits);
      bool distinct = true;
      for (const std::uint64_t key : keys) {
        distinct = distinct && !used[SlotOf(key)];
        used[SlotOf(key)] = true;
      }
      if (distinct) {
        table_.assign(std::size_t{1} << bits, Slot{});
        return;
      }
    }
  }
}

}  // namespace quorlen
