#ifndef QUORLEN_SCAN_CALLER_LOG_SCAN_H_
#define QUORLEN_SCAN_CALLER_LOG_SCAN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_stats.h"
#include "analysis/log_days.h"
#include "analysis/scan_progress.h"
#include "scan/candidate_kernel.h"
#include "scan/log_normalizer.h"
#include "scan/phrase_index.h"
#include "scan/scan_tally.h"

namespace quorlen {

// The phrase table as the fast scan uses it: the kernels' fingerprints and the index that confirms
// their candidates, both derived from the table.
class ScanTables {
 public:
  explicit ScanTables(std::span<const Phrase> phrases)
      : own_(std::make_unique<Fingerprints>(phrases)), fingerprints(*own_), index(phrases) {}
  // The standard table's, whose fingerprints were made when compiling.
  static const ScanTables& Standard();

 private:
  ScanTables(const Fingerprints& made, std::span<const Phrase> phrases)
      : fingerprints(made), index(phrases) {}
  std::unique_ptr<Fingerprints> own_;

 public:
  const Fingerprints& fingerprints;
  PhraseIndex index;
};

class ScanMemory;

// The words of the scan, each with one meaning:
//   read       the bytes that one read of the log hands over, of any size
//   block      64 bytes of the buffer, which one kernel step judges into BlockMasks
//   strip      the blocks scanned at once (64 of them), whose bytes stay in the first-level cache
//   position   where a byte stands in the log or the buffer
//   place      where a byte stands within a phrase or its fingerprint
//   candidate  a position where a phrase may begin
//   line       a line of the log, numbered from 0 in the order the lines end
//
// Scans a whole caller log handed over in reads of any size, with the same result as reading it
// line by line with ReadLine and judging each line with ScanLogLine, but in one pass over a
// buffer of fixed size: memory does not grow with the log or with its longest line.
//
// A line is judged only by the phrases it holds and its last 15 bytes, so the scan never gathers
// lines. One vector pass over each 64-byte block finds where phrases may begin, the line ends and
// the rare bytes (NUL and 26). A strip's candidates are then listed, identified and counted in
// place without a branch on what they hold, and a record's date and hour are read at its line
// end. Only a stretch with a rare byte is rewritten by the careful path.
class CallerLogScan {
 public:
  // The scan works in memory of its own, or in `memory` where it is given.
  CallerLogScan(CallStats& stats, ScanProgress& progress,
                const CandidateKernel& kernel = FastestKernel(),
                const ScanTables& tables = ScanTables::Standard(), ScanMemory* memory = nullptr);
  ~CallerLogScan();
  CallerLogScan(const CallerLogScan&) = delete;
  CallerLogScan& operator=(const CallerLogScan&) = delete;

  // Where the next raw bytes of the log go.
  std::span<char> Space();
  // Scans `size` raw bytes just placed at the start of Space().
  void Scan(std::size_t size);
  // The one loop that hands a scan its log: `read` puts bytes into the space it is given and
  // tells how many, 0 at the end; it is asked again until then, or until a byte 26 has ended the
  // data. Returns the bytes read.
  using ReadInto = std::function<std::size_t(std::span<char> space)>;
  std::uint64_t ScanReads(const ReadInto& read);
  // Copies and scans the bytes, in as many steps as the buffer needs.
  void Feed(std::string_view bytes);
  // The end of the log: scans what is left, and adds what was counted to the stats, or, for one
  // part of a log scanned in parts, gives it as a tally instead.
  void Finish(ScanTally* tally = nullptr);

  // Whether byte 26 has ended the data: nothing after it counts.
  bool done() const { return normalizer_.ended(); }

  // Counts every line into its day as well, for the history: the days of the records taken, and
  // the lines after the last, which wait for theirs (LogDays). Asked before the first bytes.
  void CountDaysInto(LogDays* days);

 private:
  void ScanAvailable(bool all);
  std::size_t BlocksAvailable(bool all) const;
  void FindMasks(std::size_t from, std::size_t wanted);
  void ScanBlocks(std::size_t from, std::size_t blocks, std::size_t to);
  // The loop this processor runs best: with the bit instructions where it has them.
  template <bool kDays>
  void ScanBlocksOnThisProcessor(std::size_t from, std::size_t blocks, std::size_t to);
  template <bool kDays>
  void ScanBlocksWithPopcount(std::size_t from, std::size_t blocks, std::size_t to);
  // The passes over a strip, where nearly all the time goes, with bits counted in software or by
  // the processor; always inlined, so that they are compiled for the bit instructions too.
  template <bool kPopcount, bool kDays>
  [[gnu::always_inline]] void ScanBlocksCounting(std::size_t from, std::size_t blocks,
                                                 std::size_t to);
  template <bool kPopcount>
  [[gnu::always_inline]] std::size_t ListCandidates(std::size_t from, std::size_t blocks,
                                                    std::size_t to);
  template <bool kPopcount, bool kDays>
  [[gnu::always_inline]] std::size_t CountPhrases(std::size_t from, std::size_t found,
                                                  std::size_t records);
  void TakeRecords(std::size_t from, std::size_t blocks, std::size_t records);
  void CountStripDays(std::uint64_t first_line);
  bool CountStripOfOneDay(std::uint64_t first_line);
  void CountStripLineByLine(std::uint64_t first_line);
  ScanTally Tally() const;
  void TakeRecord(std::uint64_t line, std::size_t line_end, std::size_t line_begin);
  std::size_t LineBeginBefore(std::size_t base, std::uint64_t line_ends,
                              std::uint64_t line_ends_before, int at) const;
  void ShowLinesBefore(std::uint64_t line);
  bool SameDate(std::string_view date) const;
  static int HourOf(std::string_view hour_text);

  CallStats& stats_;
  ScanProgress& progress_;
  const CandidateKernel& kernel_;
  const ScanTables& tables_;
  std::vector<Counter> counter_of_;  // the counter of each phrase of the index
  LogNormalizer normalizer_;
  std::unique_ptr<ScanMemory> own_memory_;
  ScanMemory& memory_;
  // Its places, where the scan works.
  char* buffer_;
  BlockMasks* masks_;
  // The strip's line ends, a word for each block after the word of the block before the strip.
  std::uint64_t* line_ends_;
  // The lines that end in the strip before each block, and in all of it after the last.
  std::uint32_t* lines_before_;
  std::uint16_t* found_;     // the positions of the strip's candidates
  std::uint8_t* phrase_of_;  // the phrase at each candidate, as PhraseAt tells
  // The strip's lines that hold a record, from its first line, and the block of the marker.
  struct Record {
    std::uint32_t line;
    std::uint32_t block;
  };
  Record* records_;
  std::size_t scan_from_;  // the first byte not yet scanned
  std::size_t size_;       // the end of the bytes in the buffer
  bool raw_ended_with_cr_ = false;
  std::uint64_t carry_cr_ = 1;  // whether the byte before the next block is a CR, as a bit
  std::uint64_t lines_ended_ = 0;
  std::uint64_t lines_shown_ = 0;
  static constexpr std::uint64_t kNoLine = ~std::uint64_t{0};
  std::uint64_t record_line_ = kNoLine;  // the record whose end is awaited
  // Each phrase's, and that of none, which is counted too so that counting takes no branch.
  struct PhraseCount {
    std::uint64_t last_line;  // the line the phrase last counted in
    std::uint64_t lines;      // the lines that held it, not yet in stats_
  };
  std::vector<PhraseCount> phrase_counts_;
  std::array<std::uint64_t, 24> hour_counts_{};
  char end_date_[8] = {};
  std::size_t end_date_size_ = 0;
  // The days, where they are counted: each line the strip counted a phrase in, and the days of the
  // records taken in it.
  LogDays* days_ = nullptr;
  struct Counted {
    std::uint32_t line;  // from the strip's first line
    std::uint32_t phrase;
  };
  Counted* counted_ = nullptr;
  std::size_t counted_size_ = 0;
  std::vector<std::uint64_t> lines_before_strip_;  // each phrase's lines before the strip
  struct RecordDay {
    std::uint64_t line;
    std::size_t day;
    bool parts;  // whose lines before it are kept apart (LogDays::LastRecordParts)
  };
  std::vector<RecordDay> record_days_;
  friend class ScanMemory;
};

// The memory a scan works in. A thread that scans several parts of a log keeps one for them all:
// fresh memory for each part would be faulted in again, each time, in a sixth of a millisecond.
class ScanMemory {
 public:
  ScanMemory();
  ~ScanMemory();
  ScanMemory(const ScanMemory&) = delete;
  ScanMemory& operator=(const ScanMemory&) = delete;

 private:
  friend class CallerLogScan;
  char* buffer_;
  std::unique_ptr<BlockMasks[]> masks_;
  std::unique_ptr<std::uint64_t[]> line_ends_;
  std::unique_ptr<std::uint32_t[]> lines_before_;
  std::unique_ptr<std::uint16_t[]> found_;
  std::unique_ptr<std::uint8_t[]> phrase_of_;
  std::unique_ptr<CallerLogScan::Record[]> records_;
  std::unique_ptr<CallerLogScan::Counted[]> counted_;  // made where days are counted
  std::size_t counted_room_ = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_SCAN_CALLER_LOG_SCAN_H_
