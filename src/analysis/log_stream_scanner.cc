#include "analysis/log_stream_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "analysis/scan_log_line.h"

namespace quorlen {

namespace {

constexpr std::size_t kBlock = 64;
// Bytes kept before the scan start: more than a record's last 15 bytes and the line end before.
constexpr std::size_t kHistory = 64;
// Bytes kept after the scan end, so that a candidate there can be confirmed in place.
constexpr std::size_t kLookahead = 64;
// New bytes are read into a page-aligned area that fits the processor's second-level cache.
constexpr std::size_t kReadOffset = 4096;
constexpr std::size_t kCapacity = 128 * 1024;
constexpr std::size_t kPadding = 256;
// aligned_alloc takes whole pages.
constexpr std::size_t kBufferBytes = (kReadOffset + kCapacity + kPadding + 4095) / 4096 * 4096;
// Fills the bytes before the log and after its end: it begins no phrase and ends no line.
constexpr char kFiller = static_cast<char>(0xff);
constexpr int kMarker = kCounterCount;
constexpr int kNoMatch = -1;
constexpr int kUnknownHour = -2;

std::uint64_t Load64(const char* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A portable x86-64 build has no popcount instruction, and the library call costs more than this.
int CountBits(std::uint64_t x) {
#if defined(__POPCNT__) || !defined(__x86_64__)
  return std::popcount(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Finds the phrase that begins at a candidate with one table lookup: the first seven bytes of
// every phrase tell it from the others, but for the node phrases, which differ only in their
// digit, and for "at 1200" and "at 2400", which begin "at 12000" and "at 24000". A line holds
// about one candidate, and chains of comparisons cost more in mispredicted branches than the
// lookup does.
class PhraseIndex {
 public:
  PhraseIndex() {
    for (const Phrase& phrase : kPhrases) {
      if (phrase.rate) {
        AddRate(phrase.text, phrase.counter);
      } else if (phrase.text.starts_with(kNodePhrase)) {
        Slot& slot = Add(phrase.text, Slot::kNode);
        slot.counter = phrase.counter - (phrase.text.back() - '1');
      } else {
        Add(phrase.text, Slot::kPhrase).counter = phrase.counter;
      }
    }
    Add(kRecordMarker, Slot::kPhrase).counter = kMarker;
    ChooseMultiplier();
  }

  // The phrase that begins at p, or kNoMatch. No two phrases can begin at the same place.
  int Match(const char* p) const {
    const std::uint64_t key = Load64(p) & kKeyMask;
    const Slot& slot = table_[SlotOf(key)];
    if (slot.key != key) return kNoMatch;
    switch (slot.kind) {
      case Slot::kPhrase:
        return slot.Matches(p) ? slot.counter : kNoMatch;
      case Slot::kNode:
        return (slot.Matches(p) && p[13] >= '1' && p[13] <= '5') ? slot.counter + (p[13] - '1')
                                                                 : kNoMatch;
      case Slot::kRate:
        if (!IsDigit(p[7])) return slot.counter;
        return (p[7] == slot.fifth_digit && !IsDigit(p[8])) ? slot.longer_counter : kNoMatch;
    }
    return kNoMatch;
  }

 private:
  static constexpr std::string_view kNodePhrase = "baud on Node ";
  static constexpr std::uint64_t kKeyMask = 0x00ffffffffffffffu;
  static constexpr int kSlotBits = 7;

  // For a phrase of 8 to 32 bytes: its 64-bit words at its start and end and, when it is longer
  // than 16 bytes, the two words before the last one. A rate has its digits after "at ".
  struct Slot {
    enum Kind { kPhrase, kNode, kRate };
    std::uint64_t key = 0;
    Kind kind = kPhrase;
    std::size_t size = 0;
    std::uint64_t words[4] = {};
    int counter = kNoMatch;
    char fifth_digit = 0;
    int longer_counter = kNoMatch;

    bool Matches(const char* p) const {
      if (Load64(p) != words[0] || Load64(p + size - 8) != words[1]) return false;
      return size <= 16 || (Load64(p + 8) == words[2] && Load64(p + size - 16) == words[3]);
    }
  };

  std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * multiplier_) >> (64 - kSlotBits));
  }

  Slot& Add(std::string_view text, Slot::Kind kind) {
    if (kind == Slot::kNode) text = text.substr(0, kNodePhrase.size());
    const std::uint64_t key = Key(text);
    for (Slot& slot : slots_) {
      if (slot.key == key) return slot;
    }
    Slot slot;
    slot.key = key;
    slot.kind = kind;
    slot.size = text.size();
    const char* t = text.data();
    if (text.size() >= 8) {
      slot.words[0] = Load64(t);
      slot.words[1] = Load64(t + text.size() - 8);
      if (text.size() > 16) {
        slot.words[2] = Load64(t + 8);
        slot.words[3] = Load64(t + text.size() - 16);
      }
    }
    slots_.push_back(slot);
    return slots_.back();
  }

  // "at 1200" and "at 12000" share a slot: the digit after the seventh byte tells them apart.
  void AddRate(std::string_view text, int counter) {
    Slot& slot = Add(text.substr(0, 7), Slot::kRate);
    if (text.size() == 7) {
      slot.counter = counter;
    } else {
      slot.fifth_digit = text[7];
      slot.longer_counter = counter;
    }
  }

  static std::uint64_t Key(std::string_view text) {
    char bytes[8] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(7, text.size()));
    return Load64(bytes) & kKeyMask;
  }

  // A multiply-shift hash that puts every key in a slot of its own; the search is deterministic.
  void ChooseMultiplier() {
    std::uint64_t candidate = 0x9e3779b97f4a7c15u;
    for (;; candidate = candidate * 6364136223846793005u + 1442695040888963407u) {
      multiplier_ = candidate | 1;
      std::vector<bool> used(std::size_t{1} << kSlotBits);
      bool distinct = true;
      for (const Slot& slot : slots_) {
        distinct = distinct && !used[SlotOf(slot.key)];
        used[SlotOf(slot.key)] = true;
      }
      if (distinct) break;
    }
    for (const Slot& slot : slots_) table_[SlotOf(slot.key)] = slot;
  }

  std::vector<Slot> slots_;
  std::uint64_t multiplier_ = 0;
  Slot table_[std::size_t{1} << kSlotBits];
};

const PhraseIndex& Phrases() {
  static const PhraseIndex index;
  return index;
}

}  // namespace

CallerLogScan::CallerLogScan(CallStats& stats, ScanProgress& progress, CandidateFinder finder)
    : stats_(stats),
      progress_(progress),
      finder_(finder),
      buffer_(static_cast<char*>(std::aligned_alloc(4096, kBufferBytes))),
      masks_(new BlockMasks[kCapacity / kBlock + 4]),
      hours_(new std::int8_t[65536]) {
  if (buffer_ == nullptr) throw std::bad_alloc();
  std::fill_n(hours_.get(), 65536, kUnknownHour);
  // The log begins after a line end, as far as the scan can tell.
  std::memset(buffer_, kFiller, kReadOffset);
  buffer_[kReadOffset - 1] = '\r';
  scan_from_ = kReadOffset;
  size_ = kReadOffset;
}

CallerLogScan::~CallerLogScan() { std::free(buffer_); }

std::span<char> CallerLogScan::Space() {
  return {buffer_ + size_, kReadOffset + kCapacity - size_};
}

void CallerLogScan::Feed(std::string_view bytes) {
  while (!bytes.empty() && !done()) {
    const std::span<char> space = Space();
    const std::size_t size = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), size);
    Scan(size);
    bytes.remove_prefix(size);
  }
}

void CallerLogScan::Scan(std::size_t size) {
  size_ += normalizer_.Normalize(buffer_ + size_, size);
  if (size_ - scan_from_ > kLookahead) {
    const std::size_t blocks = (size_ - scan_from_ - kLookahead) / kBlock;
    ScanRange(scan_from_, scan_from_ + blocks * kBlock);
    scan_from_ += blocks * kBlock;
  }
  ShowLinesBefore(lines_ended_);
  // Keep the history and the unscanned bytes just before the read area.
  const std::size_t keep = size_ - (scan_from_ - kHistory);
  std::memmove(buffer_ + kReadOffset - keep, buffer_ + scan_from_ - kHistory, keep);
  scan_from_ = kReadOffset - keep + kHistory;
  size_ = kReadOffset;
}

void CallerLogScan::Finish() {
  std::memset(buffer_ + size_, kFiller, kPadding);
  ScanRange(scan_from_, size_);
  scan_from_ = size_;
  if (record_line_ != 0) TakeRecord(size_);
  ShowLinesBefore(lines_ended_ + (normalizer_.line_open() ? 1 : 0));
}

bool CallerLogScan::done() const { return normalizer_.ended(); }

void CallerLogScan::ScanRange(std::size_t from, std::size_t to) {
  const std::size_t blocks = (to - from + kBlock - 1) / kBlock;
  if (blocks == 0) return;
  finder_(buffer_ + from, blocks, masks_.get());
  const PhraseIndex& phrases = Phrases();
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t base = from + b * kBlock;
    std::uint64_t candidates = masks_[b].candidates;
    std::uint64_t ends = masks_[b].line_ends;
    if (to - base < kBlock) {
      const std::uint64_t valid = (std::uint64_t{1} << (to - base)) - 1;
      candidates &= valid;
      ends &= valid;
    }
    for (; candidates != 0; candidates &= candidates - 1) {
      const int at = std::countr_zero(candidates);
      const int match = phrases.Match(buffer_ + base + at);
      if (match == kNoMatch) continue;
      const std::uint64_t below = (std::uint64_t{1} << at) - 1;
      const std::uint64_t line = lines_ended_ + CountBits(ends & below);
      if (last_counted_[match] == line + 1) continue;
      last_counted_[match] = line + 1;
      if (match != kMarker) {
        stats_.counters[match] += 1.0f;
        continue;
      }
      TakeRecordIfEnded(base, ends);
      record_line_ = line + 1;
    }
    TakeRecordIfEnded(base, ends);
    lines_ended_ += CountBits(ends);
  }
}

// Takes the awaited record when its line ends within the block at `base`.
void CallerLogScan::TakeRecordIfEnded(std::size_t base, std::uint64_t ends) {
  if (record_line_ == 0) return;
  std::uint64_t nth = record_line_ - 1 - lines_ended_;
  if (nth >= static_cast<std::uint64_t>(CountBits(ends))) return;
  for (; nth > 0; --nth) ends &= ends - 1;
  TakeRecord(base + static_cast<std::size_t>(std::countr_zero(ends)));
}

void CallerLogScan::TakeRecord(std::size_t line_end) {
  const std::uint64_t line = record_line_ - 1;
  record_line_ = 0;
  const char* end = buffer_ + line_end;
  // The last 15 bytes of the line, or the whole line: what follows the previous line end and
  // the line feed that it consumed.
  const char* begin = end - 15;
  for (const char* p = end - 1; p >= end - 16; --p) {
    if (*p == '\r') {
      begin = std::max(begin, p + 1 + (p + 1 < end && p[1] == '\n' ? 1 : 0));
      break;
    }
  }
  const std::string_view tail(begin, static_cast<std::size_t>(end - begin));
  const std::string_view date = RecordDate(tail);
  if (!stats_.start_found) {
    ShowLinesBefore(line);
    stats_.start_date = date;
    progress_.ShowStartDate(stats_.start_date);
    stats_.start_found = true;
  }
  if (!SameDate(date)) {
    ShowLinesBefore(line);
    stats_.end_date = date;
    std::memcpy(end_date_, date.data(), date.size());
    end_date_size_ = date.size();
  }
  const int hour = HourOf(HourText(tail));
  if (hour >= 0) stats_.hour_calls[hour] += 1.0f;
}

// Nearly every record carries the date of the one before it.
bool CallerLogScan::SameDate(std::string_view date) const {
  if (date.size() != end_date_size_) return false;
  if (date.size() == 8) return Load64(date.data()) == Load64(end_date_);
  return std::memcmp(date.data(), end_date_, date.size()) == 0;
}

// Hours are read as numbers, which is slow; there are only 65536 two-byte hour texts.
int CallerLogScan::HourOf(std::string_view hour_text) {
  if (hour_text.size() != 2) return HourOfDay(hour_text);
  const std::size_t key =
      static_cast<unsigned char>(hour_text[0]) * 256u + static_cast<unsigned char>(hour_text[1]);
  if (hours_[key] == kUnknownHour) hours_[key] = static_cast<std::int8_t>(HourOfDay(hour_text));
  return hours_[key];
}

void CallerLogScan::ShowLinesBefore(std::uint64_t line) {
  if (line <= lines_shown_) return;
  progress_.ShowReadingDate(stats_.end_date, line - lines_shown_);
  lines_shown_ = line;
}

}  // namespace quorlen
