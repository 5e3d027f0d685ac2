#ifndef QUORLEN_BULLETINS_HTML_PAGE_H_
#define QUORLEN_BULLETINS_HTML_PAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_stats.h"
#include "analysis/history.h"
#include "bulletins/bulletin_inputs.h"
#include "bulletins/layout.h"

namespace quorlen {

// One self-contained HTML5 page of the board's statistics, one line each: the ANSI bulletin's
// screen as a caller's terminal shows it, a picture drawn from the bulletin's own bytes, so that
// the page never says what the bulletin does not; charts of the calls by hour, by connect rate and
// by day; and the figures as tables, so that nothing is only in a picture. No script and nothing
// from elsewhere: it opens from a file as from any web server, on a phone as on a desktop, light
// or dark as the visitor's system is, and printed.
// The log's own figures come first, each heading naming the log; then the periods, the months,
// the weekdays and hours and the days of the history, or of the log's own days where no history
// is kept. `made_at` is the time of the run, in ISO 8601 ("2026-12-25T04:05:00Z").
std::vector<std::string> HtmlPageLines(const BulletinInputs& inputs, const CallStats& stats,
                                       std::string_view ansi_bulletin,
                                       const std::vector<HistoryDay>& days,
                                       std::string_view made_at, bool history_kept);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_HTML_PAGE_H_
