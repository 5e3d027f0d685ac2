#include "scan/caller_log_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "analysis/scan_log_line.h"
#include "base/ascii.h"
#include "scan/processor.h"

namespace quorlen {

namespace {

// Bytes kept before the scan start: more than a record's key bytes and the line end before.
constexpr std::size_t kLookBehind = 64;
static_assert(kLookBehind > kRecordKeyBytes);
// Bytes kept after the scan end, so that a candidate there can be confirmed in place.
constexpr std::size_t kLookahead = PhraseIndex::kReach;
// New bytes are read into a page-aligned area that fits the processor's second-level cache.
constexpr std::size_t kReadOffset = 4096;
constexpr std::size_t kCapacity = 128 * 1024;
constexpr std::size_t kPadding = 256;
constexpr std::size_t kBufferBytes = (kReadOffset + kCapacity + kPadding + 4095) / 4096 * 4096;
constexpr std::align_val_t kPage{4096};
// The log is scanned a strip of blocks at a time, whose bytes stay in the first-level cache.
constexpr std::size_t kStripBlocks = 64;
constexpr std::size_t kMaskCount = kStripBlocks + 1;
// Fills the bytes before the log and after its end: it begins no phrase and ends no line.
constexpr char kFiller = static_cast<char>(0xff);

// A portable x86-64 build has no popcount instruction, and the library call costs more than this.
template <bool kPopcount>
[[gnu::always_inline]] inline int CountBitsWith(std::uint64_t x) {
  if constexpr (kPopcount) {
    return std::popcount(x);
  } else {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
  }
}

std::uint64_t BitsBelow(int at) { return (std::uint64_t{1} << at) - 1; }

std::size_t BlocksFor(std::size_t bytes) { return (bytes + kBlockBytes - 1) / kBlockBytes; }

}  // namespace

const ScanTables& ScanTables::Standard() {
  static const ScanTables tables(StandardFingerprints(), kPhrases);
  return tables;
}

ScanMemory::ScanMemory()
    : buffer_(static_cast<char*>(::operator new(kBufferBytes, kPage))),
      masks_(new BlockMasks[kMaskCount]),
      line_ends_(new std::uint64_t[kStripBlocks + 1]),
      lines_before_(new std::uint32_t[kStripBlocks + 1]),
      found_(new std::uint16_t[kStripBlocks * kBlockBytes + 4]),
      phrase_of_(new std::uint8_t[kStripBlocks * kBlockBytes]),
      records_(new CallerLogScan::Record[kStripBlocks * kBlockBytes + 2]) {}

ScanMemory::~ScanMemory() { ::operator delete(buffer_, kPage); }

CallerLogScan::CallerLogScan(CallStats& stats, ScanProgress& progress,
                             const CandidateKernel& kernel, const ScanTables& tables,
                             ScanMemory* memory)
    : stats_(stats),
      progress_(progress),
      kernel_(kernel),
      tables_(tables),
      own_memory_(memory == nullptr ? std::make_unique<ScanMemory>() : nullptr),
      memory_(memory == nullptr ? *own_memory_ : *memory),
      buffer_(memory_.buffer_),
      masks_(memory_.masks_.get()),
      line_ends_(memory_.line_ends_.get()),
      lines_before_(memory_.lines_before_.get()),
      found_(memory_.found_.get()),
      phrase_of_(memory_.phrase_of_.get()),
      records_(memory_.records_.get()) {
  for (const Phrase& phrase : tables_.index.phrases()) counter_of_.push_back(phrase.counter);
  // and none, which is counted too, so that judging a candidate needs no branch
  phrase_counts_.assign(counter_of_.size() + 1, PhraseCount{kNoLine, 0});
  lines_before_strip_.assign(counter_of_.size(), 0);
  line_ends_[0] = std::uint64_t{1} << 63;
  // The log begins after a line end, as far as the scan can tell.
  std::memset(buffer_, kFiller, kReadOffset);
  buffer_[kReadOffset - 1] = '\r';
  scan_from_ = kReadOffset;
  size_ = kReadOffset;
  carry_cr_ = 0;
}

CallerLogScan::~CallerLogScan() = default;

std::span<char> CallerLogScan::Space() {
  return {buffer_ + size_, kReadOffset + kCapacity - size_};
}

std::uint64_t CallerLogScan::ScanReads(const ReadInto& read) {
  std::uint64_t total = 0;
  while (!done()) {
    const std::size_t got = read(Space());
    if (got == 0) break;
    Scan(got);
    total += got;
  }
  return total;
}

void CallerLogScan::Feed(std::string_view bytes) {
  ScanReads([&bytes](std::span<char> space) {
    const std::size_t size = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), size);
    bytes.remove_prefix(size);
    return size;
  });
}

void CallerLogScan::Scan(std::size_t size) {
  if (size == 0 || done()) return;
  char* const fresh = buffer_ + size_;
  // A byte kept ends what NUL bytes before it began; the careful path sees to NULs and 26 itself.
  const char* kept = std::find_if(fresh, fresh + size, [](char c) { return c != 0; });
  if (kept != fresh + size && *kept != 26) normalizer_.NoteBytesKept();
  const bool ends_with_cr = fresh[size - 1] == '\r';
  // Line feeds after a CR that was a line feed of its own end lines too: as CRs, so that each
  // stays a line end of its own.
  if (!raw_ended_with_cr_ && buffer_[size_ - 1] == '\r') {
    for (std::size_t i = 0; i < size && fresh[i] == '\n'; ++i) fresh[i] = '\r';
  }
  raw_ended_with_cr_ = ends_with_cr;
  size_ += size;
  ScanAvailable(false);
  ShowLinesBefore(lines_ended_);
  // Keep the look-behind and the unscanned bytes just before the read area.
  const std::size_t keep = size_ - (scan_from_ - kLookBehind);
  std::memmove(buffer_ + kReadOffset - keep, buffer_ + scan_from_ - kLookBehind, keep);
  scan_from_ = kReadOffset - keep + kLookBehind;
  size_ = kReadOffset;
}

void CallerLogScan::Finish(ScanTally* tally) {
  ScanAvailable(true);
  if (record_line_ != kNoLine) {
    std::size_t begin = size_;
    while (begin > size_ - kRecordKeyBytes && buffer_[begin - 1] != '\r' &&
           buffer_[begin - 1] != '\n') {
      --begin;
    }
    TakeRecord(record_line_, size_, begin);
    record_line_ = kNoLine;
  }
  record_days_.clear();
  const ScanTally counted = Tally();
  if (tally != nullptr) {
    *tally = counted;
  } else {
    counted.AddTo(stats_);
  }
  const char last = buffer_[size_ - 1];
  const bool line_open = normalizer_.nul_began_line() || (last != '\r' && last != '\n');
  ShowLinesBefore(lines_ended_ + (line_open ? 1 : 0));
}

// Scans the whole blocks that have their lookahead behind them, or with `all` everything, a strip
// at a time: its bytes are still in the first-level cache when its candidates are confirmed.
void CallerLogScan::ScanAvailable(bool all) {
  // What the kernels read past the bytes; the careful path fills it again where it shortens them.
  std::memset(buffer_ + size_, kFiller, kPadding);
  for (;;) {
    std::size_t blocks = BlocksAvailable(all);
    if (blocks == 0) return;
    // The block after the strip is looked at too: a rare byte there rewrites bytes that the
    // strip's last candidates reach.
    FindMasks(scan_from_, std::min(blocks, kStripBlocks) + 1);
    blocks = BlocksAvailable(all);
    if (blocks == 0) return;
    const std::size_t strip = std::min(blocks, kStripBlocks);
    const bool last = all && strip == blocks;
    const std::size_t to = last ? size_ : scan_from_ + strip * kBlockBytes;
    ScanBlocks(scan_from_, strip, to);
    scan_from_ = to;
  }
}

std::size_t CallerLogScan::BlocksAvailable(bool all) const {
  if (size_ <= scan_from_) return 0;
  if (all) return BlocksFor(size_ - scan_from_);
  return size_ - scan_from_ <= kLookahead ? 0 : (size_ - scan_from_ - kLookahead) / kBlockBytes;
}

// The masks of up to `wanted` blocks from `from`. A stretch that holds a NUL or a byte 26 is
// rewritten by the careful path first, from that byte to the end of the bytes; the block before
// it is looked at again, since its last candidates reach into the rewritten bytes. (A strip's
// first block was the block after the strip before, so its rare bytes were rewritten then.)
void CallerLogScan::FindMasks(std::size_t from, std::size_t wanted) {
  std::size_t blocks = std::min(wanted, BlocksFor(size_ - from));
  kernel_.find(tables_.fingerprints, buffer_ + from, blocks, masks_);
  for (std::size_t b = 0; b < blocks; ++b) {
    if (masks_[b].rare == 0) continue;
    const std::size_t start =
        from + b * kBlockBytes + static_cast<std::size_t>(std::countr_zero(masks_[b].rare));
    size_ =
        start + normalizer_.Normalize(buffer_ + start, size_ - start, buffer_[start - 1] == '\r');
    std::memset(buffer_ + size_, kFiller, kPadding);
    const std::size_t again = b == 0 ? 0 : b - 1;
    blocks = std::min(wanted, BlocksFor(size_ - from));
    if (blocks > again) {
      kernel_.find(tables_.fingerprints, buffer_ + from + again * kBlockBytes, blocks - again,
                   masks_ + again);
    }
    break;
  }
}

ScanTally CallerLogScan::Tally() const {
  ScanTally tally;
  for (std::size_t phrase = 0; phrase < counter_of_.size(); ++phrase) {
    if (phrase == static_cast<std::size_t>(tables_.index.marker())) continue;
    tally.counters[counter_of_[phrase]] += phrase_counts_[phrase].lines;
  }
  tally.hours = hour_counts_;
  return tally;
}

// A candidate counts every phrase that begins there, as many as the index says may begin at once.
void CallerLogScan::CountDaysInto(LogDays* days) {
  days_ = days;
  for (std::size_t phrase = 0; phrase < counter_of_.size(); ++phrase) {
    lines_before_strip_[phrase] = phrase_counts_[phrase].lines;
  }
  const std::size_t room = (kStripBlocks * kBlockBytes + 4) * tables_.index.most_at_once();
  if (memory_.counted_room_ < room) {
    memory_.counted_.reset(new Counted[room]);
    memory_.counted_room_ = room;
  }
  counted_ = memory_.counted_.get();
}

// The same loop for processors with the instructions that count and find bits.
template <bool kDays>
#if defined(QUORLEN_BIT_INSTRUCTIONS)
[[gnu::target(QUORLEN_BIT_INSTRUCTIONS)]]
#endif
void CallerLogScan::ScanBlocksWithPopcount(std::size_t from, std::size_t blocks, std::size_t to) {
  ScanBlocksCounting<true, kDays>(from, blocks, to);
}

void CallerLogScan::ScanBlocks(std::size_t from, std::size_t blocks, std::size_t to) {
  if (days_ != nullptr) return ScanBlocksOnThisProcessor<true>(from, blocks, to);
  ScanBlocksOnThisProcessor<false>(from, blocks, to);
}

template <bool kDays>
void CallerLogScan::ScanBlocksOnThisProcessor(std::size_t from, std::size_t blocks,
                                              std::size_t to) {
  static const bool popcount = ThisProcessor().bit_instructions;
  if (kBuiltWithBitInstructions) return ScanBlocksCounting<true, kDays>(from, blocks, to);
  if (popcount) return ScanBlocksWithPopcount<kDays>(from, blocks, to);
  ScanBlocksCounting<false, kDays>(from, blocks, to);
}

// A strip in three passes, so that judging the candidates, where nearly all the time goes, takes
// no branch on what they hold and leaves each loop once: the candidates are listed, then
// identified and counted, and then the records whose lines end in the strip are taken.
template <bool kPopcount, bool kDays>
[[gnu::always_inline]] inline void CallerLogScan::ScanBlocksCounting(std::size_t from,
                                                                     std::size_t blocks,
                                                                     std::size_t to) {
  const std::size_t found = ListCandidates<kPopcount>(from, blocks, to);
  std::size_t records = 0;
  // An awaited record is on the line that was open when the strip began.
  if (record_line_ != kNoLine) records_[records++] = {0, 0};
  records = CountPhrases<kPopcount, kDays>(from, found, records);
  TakeRecords(from, blocks, records);
  if constexpr (kDays) CountStripDays(lines_ended_);
  lines_ended_ += lines_before_[blocks];
  line_ends_[0] = line_ends_[blocks];
}

// Each line the strip counted a phrase in goes to the day of the first record at or after it that
// the strip took, or waits for its record. The lines and the records are both in order.
void CallerLogScan::CountStripDays(std::uint64_t first_line) {
  // A strip whose records part a row (the log's first record's, say) counts line by line.
  const bool parts = std::any_of(record_days_.begin(), record_days_.end(),
                                 [](const RecordDay& record) { return record.parts; });
  if (parts || !CountStripOfOneDay(first_line)) CountStripLineByLine(first_line);
  for (std::size_t phrase = 0; phrase < counter_of_.size(); ++phrase) {
    lines_before_strip_[phrase] = phrase_counts_[phrase].lines;
  }
  counted_size_ = 0;
  record_days_.clear();
}

// Nearly every strip's records are of one day, or it has none: what the strip counted, less the
// few lines after its last record, which wait, is that day's. False for a strip of several days.
bool CallerLogScan::CountStripOfOneDay(std::uint64_t first_line) {
  for (const RecordDay& record : record_days_) {
    if (record.day != record_days_.front().day) return false;
  }
  DayTally& waiting = days_->waiting();
  DayTally& day = record_days_.empty() ? waiting : days_->At(record_days_.front().day);
  const int marker = tables_.index.marker();
  for (std::size_t phrase = 0; phrase < counter_of_.size(); ++phrase) {
    if (static_cast<int>(phrase) == marker) continue;
    day.counters[counter_of_[phrase]] += phrase_counts_[phrase].lines - lines_before_strip_[phrase];
  }
  if (record_days_.empty()) return true;
  const std::uint64_t last_record = record_days_.back().line;
  for (std::size_t k = counted_size_; k-- > 0 && first_line + counted_[k].line > last_record;) {
    const Counter counter = counter_of_[counted_[k].phrase];
    --day.counters[counter];
    ++waiting.counters[counter];
  }
  return true;
}

// A line goes to the call of the next record at or after it: to the record's row, or where that
// record parts its row, to the lines kept apart.
void CallerLogScan::CountStripLineByLine(std::uint64_t first_line) {
  std::size_t next = 0;
  for (std::size_t k = 0; k < counted_size_; ++k) {
    const std::uint64_t line = first_line + counted_[k].line;
    while (next < record_days_.size() && record_days_[next].line < line) ++next;
    DayTally* day = &days_->waiting();
    if (next < record_days_.size()) {
      const RecordDay& record = record_days_[next];
      day = record.parts ? &days_->Before(record.day) : &days_->At(record.day);
    }
    ++day->counters[counter_of_[counted_[k].phrase]];
  }
}

// Lists the positions of the strip's candidates, and keeps each block's line ends and the lines
// that end in the strip before it.
template <bool kPopcount>
[[gnu::always_inline]] inline std::size_t CallerLogScan::ListCandidates(std::size_t from,
                                                                        std::size_t blocks,
                                                                        std::size_t to) {
  std::size_t found = 0;
  std::uint32_t lines = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t base = from + b * kBlockBytes;
    const BlockMasks& m = masks_[b];
    const std::uint64_t valid =
        to - base >= kBlockBytes ? ~std::uint64_t{0} : BitsBelow(static_cast<int>(to - base));
    // A CR ends a line; so does a line feed, but for the one right after a CR.
    const std::uint64_t line_ends = (m.cr | (m.lf & ~((m.cr << 1) | carry_cr_))) & valid;
    carry_cr_ = m.cr >> 63;
    line_ends_[b + 1] = line_ends;
    lines_before_[b] = lines;
    lines += static_cast<std::uint32_t>(CountBitsWith<kPopcount>(line_ends));
    std::uint64_t candidates = m.candidates & valid;
    const auto here = static_cast<unsigned>(b * kBlockBytes);
    const auto position = [here](std::uint64_t bits) {
      return static_cast<std::uint16_t>(here + static_cast<unsigned>(std::countr_zero(bits) & 63));
    };
    // Most blocks hold fewer than four candidates: four are listed without a branch, and what is
    // listed past the block's last is written over by the next block's.
    const std::size_t count = static_cast<std::size_t>(CountBitsWith<kPopcount>(candidates));
    for (std::size_t i = 0; i < 4; ++i, candidates &= candidates - 1) {
      found_[found + i] = position(candidates);
    }
    for (std::size_t i = 4; candidates != 0; ++i, candidates &= candidates - 1) {
      found_[found + i] = position(candidates);
    }
    found += count;
  }
  lines_before_[blocks] = lines;
  return found;
}

// A phrase counts once in a line, however often it stands there; records_ gains each line that
// holds the record marker, after the `records` already there. The candidates are identified
// first and counted after, so that no load of the long look-up waits for a count's store.
template <bool kPopcount, bool kDays>
[[gnu::always_inline]] inline std::size_t CallerLogScan::CountPhrases(std::size_t from,
                                                                      std::size_t found,
                                                                      std::size_t records) {
  const PhraseIndex::Lookup index = tables_.index.lookup();
  const int several = tables_.index.several();
  const char* const strip = buffer_ + from;
  std::uint8_t* const phrase_of = phrase_of_;
  const std::uint16_t* const positions = found_;
  bool any_several = false;
  for (std::size_t k = 0; k < found; ++k) {
    const int phrase = index.PhraseAt(strip + positions[k]);
    phrase_of[k] = static_cast<std::uint8_t>(phrase);
    any_several |= phrase == several;
  }
  const std::uint64_t first_line = lines_ended_;
  PhraseCount* const phrase_counts = phrase_counts_.data();
  const std::uint64_t* const line_ends = line_ends_ + 1;
  const std::uint32_t* const lines_before = lines_before_;
  Record* const record_lines = records_;
  const int marker = tables_.index.marker();
  const auto count = [&](int phrase, std::uint16_t position) {
    const std::size_t block = position / kBlockBytes;
    const std::uint32_t line_in_strip =
        lines_before[block] + static_cast<std::uint32_t>(CountBitsWith<kPopcount>(
                                  line_ends[block] & BitsBelow(position % kBlockBytes)));
    const std::uint64_t line = first_line + line_in_strip;
    PhraseCount& counted = phrase_counts[phrase];
    const bool fresh = counted.last_line != line;
    counted.last_line = line;
    counted.lines += fresh;
    record_lines[records] = {line_in_strip, static_cast<std::uint32_t>(block)};
    records += fresh & (phrase == marker);
    if constexpr (kDays) {
      counted_[counted_size_] = {line_in_strip, static_cast<std::uint32_t>(phrase)};
      counted_size_ += fresh & (phrase != marker) & (phrase < static_cast<int>(counter_of_.size()));
    }
  };
  if (!any_several) [[likely]] {
    for (std::size_t k = 0; k < found; ++k) count(phrase_of[k], positions[k]);
    return records;
  }
  for (std::size_t k = 0; k < found; ++k) {
    if (phrase_of[k] != several) {
      count(phrase_of[k], positions[k]);
    } else {
      index.Match(strip + positions[k], [&](int each) { count(each, positions[k]); });
    }
  }
  return records;
}

// Takes the records whose lines end in the strip, in order; the last may be on the line still
// open at the strip's end, and is then awaited.
void CallerLogScan::TakeRecords(std::size_t from, std::size_t blocks, std::size_t records) {
  record_line_ = kNoLine;
  for (std::size_t r = 0; r < records; ++r) {
    const std::uint32_t line = records_[r].line;
    // The line ends in the block of its marker or, nearly always else, in the next; which of the
    // two is added, not branched on.
    std::size_t b = records_[r].block;
    b += lines_before_[b + 1] <= line ? 1 : 0;
    while (b < blocks && lines_before_[b + 1] <= line) ++b;
    if (b == blocks) {
      record_line_ = lines_ended_ + line;
      return;
    }
    std::uint64_t later = line_ends_[b + 1];
    for (std::uint32_t nth = line - lines_before_[b]; nth > 0; --nth) later &= later - 1;
    const int at = std::countr_zero(later);
    const std::size_t base = from + b * kBlockBytes;
    TakeRecord(lines_ended_ + line, base + static_cast<std::size_t>(at),
               LineBeginBefore(base, line_ends_[b + 1], line_ends_[b], at));
  }
}

// Where the line that ends at base + at begins, as far as its last bytes that a record's key and
// date are made of go, from the line ends of its block and the one before.
std::size_t CallerLogScan::LineBeginBefore(std::size_t base, std::uint64_t line_ends,
                                           std::uint64_t line_ends_before, int at) const {
  const std::uint64_t earlier = line_ends & BitsBelow(at);
  std::size_t end;
  if (earlier != 0) {
    end = base + 63 - static_cast<std::size_t>(std::countl_zero(earlier));
  } else if (line_ends_before != 0) {
    end = base - 1 - static_cast<std::size_t>(std::countl_zero(line_ends_before));
  } else {
    return base - kBlockBytes;  // a line longer than the block before
  }
  // The line feed that follows a CR belongs to its line end.
  return end + 1 + (buffer_[end] == '\r' && buffer_[end + 1] == '\n' ? 1 : 0);
}

void CallerLogScan::TakeRecord(std::uint64_t line, std::size_t line_end, std::size_t line_begin) {
  const std::size_t begin = std::max(line_begin, line_end - 15);
  const std::string_view tail(buffer_ + begin, line_end - begin);
  const std::string_view date = RecordDate(tail);
  if (!stats_.start_found) {
    ShowLinesBefore(line);
    stats_.start_date = ShownDate(date);
    progress_.ShowStartDate(stats_.start_date);
    stats_.start_found = true;
  }
  if (!SameDate(date)) {
    ShowLinesBefore(line);
    stats_.end_date = ShownDate(date);
    std::memcpy(end_date_, date.data(), date.size());
    end_date_size_ = date.size();
  }
  const int hour = HourOf(HourText(tail));
  if (hour >= 0) ++hour_counts_[hour];
  if (days_ != nullptr) {
    const std::size_t key_begin = std::max(line_begin, line_end - kRecordKeyBytes);
    const RecordKey key = KeyOfRecord({buffer_ + key_begin, line_end - key_begin});
    const std::size_t day = days_->Record(stats_.end_date, key, RecordTime(tail));
    DayTally& tally = days_->At(day);
    ++tally.calls;
    if (hour >= 0) ++tally.hours[hour];
    record_days_.push_back({line, day, days_->LastRecordParts()});
  }
}

// Nearly every record carries the date of the one before it.
bool CallerLogScan::SameDate(std::string_view date) const {
  if (date.size() != end_date_size_) return false;
  if (date.size() == 8) return PhraseIndex::Load64(date.data()) == PhraseIndex::Load64(end_date_);
  return std::memcmp(date.data(), end_date_, date.size()) == 0;
}

// Nearly every hour is two digits, read at once; any other text as the line rule reads it.
int CallerLogScan::HourOf(std::string_view hour_text) {
  if (hour_text.size() == 2 && IsDigit(hour_text[0]) && IsDigit(hour_text[1])) {
    const int hour = (hour_text[0] - '0') * 10 + (hour_text[1] - '0');
    return hour < 24 ? hour : -1;
  }
  return HourOfDay(hour_text);
}

void CallerLogScan::ShowLinesBefore(std::uint64_t line) {
  if (line <= lines_shown_) return;
  progress_.ShowReadingDate(stats_.end_date, line - lines_shown_);
  lines_shown_ = line;
}

}  // namespace quorlen
