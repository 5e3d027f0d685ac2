#ifndef QUORLEN_ANALYSIS_LOG_STREAM_SCANNER_H_
#define QUORLEN_ANALYSIS_LOG_STREAM_SCANNER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/call_stats.h"
#include "analysis/candidate_kernel.h"
#include "analysis/log_normalizer.h"

namespace quorlen {

// Scans a whole caller log handed over in blocks of any size, with the same result as reading it
// line by line with ReadLine and judging each line with ScanLogLine, but in one pass over a
// buffer of fixed size: memory does not grow with the log or with its longest line.
//
// A line is judged only by the phrases it holds and its last 15 bytes, so the scan never gathers
// lines: it finds candidate phrase starts and line ends in 64-byte steps, confirms candidates in
// place, and takes a record's date and hour from the bytes before its line end.
class CallerLogScan {
 public:
  CallerLogScan(CallStats& stats, ScanProgress& progress,
                CandidateFinder finder = BestCandidateFinder());
  ~CallerLogScan();

  // Where the next raw bytes of the log go.
  std::span<char> Space();
  // Scans `size` raw bytes just placed at the start of Space().
  void Scan(std::size_t size);
  // Copies and scans the bytes, in as many steps as the buffer needs.
  void Feed(std::string_view bytes);
  // The end of the log: scans what is left.
  void Finish();

  // Whether byte 26 has ended the data: nothing after it counts.
  bool done() const;

 private:
  void ScanRange(std::size_t from, std::size_t to);
  void TakeRecordIfEnded(std::size_t base, std::uint64_t ends);
  void TakeRecord(std::size_t line_end);
  void ShowLinesBefore(std::uint64_t line);
  bool SameDate(std::string_view date) const;
  int HourOf(std::string_view hour_text);

  CallStats& stats_;
  ScanProgress& progress_;
  CandidateFinder finder_;
  LogNormalizer normalizer_;
  char* buffer_;
  std::unique_ptr<BlockMasks[]> masks_;
  std::size_t scan_from_;  // the first byte not yet scanned
  std::size_t size_;       // the end of the bytes in the buffer
  std::uint64_t lines_ended_ = 0;
  std::uint64_t lines_shown_ = 0;
  std::uint64_t record_line_ = 0;  // line number + 1 of the record whose end is awaited; 0: none
  std::uint64_t last_counted_[kCounterCount + 1] = {};  // line number + 1, per counter and marker
  char end_date_[8] = {};
  std::size_t end_date_size_ = 0;
  std::unique_ptr<std::int8_t[]> hours_;  // the hour of each two-byte hour text, once known
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_LOG_STREAM_SCANNER_H_
