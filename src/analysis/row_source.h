#ifndef QUORLEN_ANALYSIS_ROW_SOURCE_H_
#define QUORLEN_ANALYSIS_ROW_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/log_days.h"

namespace quorlen {

// How a log without any record is known again, and the logs of rows that version 2.1 wrote: by
// its first bytes, as many as it had up to kMarkedBytes when it was read. A log that grew since
// (the same log, appended to) begins with those bytes still; a log that rotation began anew does
// not.
struct LogMark {
  static constexpr std::size_t kMarkedBytes = 4096;
  std::size_t bytes = 0;   // how many of its first bytes are marked
  std::uint64_t hash = 0;  // FNV-1a of them

  static LogMark Of(std::string_view first_bytes);
  // Whether a log that begins with `first_bytes` is the log so marked, perhaps grown. A mark of no
  // bytes marks no log.
  bool Marks(std::string_view first_bytes) const;
  // "4096:89abcdef01234567", as the history file records it; false where the text is no mark.
  std::string Text() const;
  static bool Read(std::string_view text, LogMark& mark);
  auto operator<=>(const LogMark&) const = default;
};

// The log a row came from: known by the key of its first record, or, where it had none (and for
// the rows of version 2.1), by its first bytes.
struct RowSource {
  bool marked = false;
  LogMark mark;       // where marked
  RecordKey log = 0;  // where not

  // "0123456789abcdef" for a key, "4096:0123456789abcdef" for a mark.
  std::string Text() const;
  static bool Read(std::string_view text, RowSource& source);
  auto operator<=>(const RowSource&) const = default;
};

// The text of a record's key in the history file, and back.
std::string KeyText(RecordKey key);
bool ReadKey(std::string_view text, RecordKey& key);

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_ROW_SOURCE_H_
