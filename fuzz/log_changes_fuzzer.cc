// A log as the board logged it, and what rotation, trimming and copying do to it: read twice,
// grown, cut at its front, cut in two or three anywhere (in a call too) and read in any order, an
// older copy after the newer. The history's days are always those of one reading of the whole,
// and all of a history of the log alone is the log's statistics. The first four bytes choose the
// cuts; the rest is the log, whose records are all told apart and go forward in time (as a
// board's do), on calendar dates, with no byte 26 ending the data early.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/history.h"
#include "analysis/history_periods.h"
#include "bulletins/history_file.h"
#include "support/history_reads.h"
#include "support/scan_results.h"

namespace {

using namespace quorlen;

using testing::Figures;
using testing::ReadInTurn;

// Whether the log is one a board writes: its records apart, each in a minute of its own, in time
// order, on calendar dates.
bool AsABoardLogs(const std::string& log) {
  if (log.find('\x1a') != std::string::npos) return false;
  std::vector<RecordKey> keys = testing::RecordKeys(log);
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
  std::tuple<std::string, std::string> last;
  for (const std::string& line : testing::RecordLines(log)) {
    const std::string date = HistoryDate(ShownDate(RecordDate(line)));
    const std::string time(ClockTime(RecordTime(line)));
    // Records of one minute in two logs leave it open which came first: none here.
    if (!IsCalendarDate(date) || time.empty() || std::tie(date, time) <= last) return false;
    last = std::tie(date, time);
  }
  return true;
}

// The log cut just after a line feed near `at`, or not at all.
std::size_t CutNear(const std::string& log, std::size_t at) {
  const std::size_t line_feed = log.find('\n', at);
  return line_feed == std::string::npos ? log.size() : line_feed + 1;
}

bool HasRecord(const std::string& part) { return !testing::RecordKeys(part).empty(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string log(reinterpret_cast<const char*>(data) + 4, size - 4);
  if (!AsABoardLogs(log)) return 0;
  std::size_t a = CutNear(log, log.size() * data[0] / 256);
  std::size_t b = CutNear(log, log.size() * data[1] / 256);
  if (a > b) std::swap(a, b);
  const std::string head = log.substr(0, a), middle = log.substr(a, b - a), rest = log.substr(b);
  const History once = ReadInTurn({log});
  const std::string whole = Figures(once);
  // All of the history of this one log is the log: the statistics its bulletins are made of.
  if (!(StatsOf(TotalsOver(once.Days(), std::nullopt)) == testing::LineByLine(log).stats)) {
    std::abort();
  }
  // A part without any record is a day of its own, "no record", until its log is read again with
  // its records: only parts that hold one are read.
  const auto expect = [&](const std::vector<std::string>& logs) {
    if (!std::all_of(logs.begin(), logs.end(), HasRecord)) return;
    if (Figures(ReadInTurn(logs)) != whole) std::abort();
  };
  expect({log, log});
  expect({head, log});
  expect({log, log.substr(a)});
  expect({log, head});
  // Two copies that overlap are known to overlap by the records they share: two that share only
  // some lines of one call, and no record, are two stretches of the board's log.
  if (HasRecord(middle)) {
    expect({log.substr(0, b), log.substr(a)});
    expect({log.substr(a), log.substr(0, b)});
  }
  expect({head, log.substr(a)});
  expect({log.substr(a), head});
  std::vector<std::string> parts = {head, middle, rest};
  std::sort(parts.begin(), parts.end());
  do expect(parts);
  while (std::next_permutation(parts.begin(), parts.end()));
  if (data[2] % 2 == 0) expect({middle, log});
  // A part read after the whole is known by the records the whole's rows begin and end with: a
  // part within one row (within a day) shares none of them, and is counted again.
  const auto bounds = testing::LineByLine(log).days.days();
  const std::vector<RecordKey> keys = testing::RecordKeys(middle);
  const bool shares_a_bound = std::any_of(bounds.begin(), bounds.end(), [&](const LogDay& day) {
    return std::find(keys.begin(), keys.end(), day.first_key) != keys.end() ||
           std::find(keys.begin(), keys.end(), day.last_key) != keys.end();
  });
  if (data[3] % 2 == 0 && shares_a_bound) expect({log, middle});
  return 0;
}
