#ifndef QUORLEN_BULLETINS_JSON_FILE_H_
#define QUORLEN_BULLETINS_JSON_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_stats.h"
#include "analysis/history.h"
#include "bulletins/bulletin_inputs.h"

namespace quorlen {

// The figures of both bulletins as JSON (RFC 8259), for a web page or a script, one line each; and
// the days, each on a line: the history's, or the log's own where no history is kept. `made_at`
// is the time of the run, in ISO 8601 ("2026-12-25T04:05:00Z").
std::vector<std::string> JsonFileLines(const BulletinInputs& inputs, const CallStats& stats,
                                       const std::vector<HistoryDay>& days,
                                       std::string_view made_at);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_JSON_FILE_H_
