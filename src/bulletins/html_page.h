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
// screen as a caller's terminal shows it, drawn from the bulletin's own bytes, so that the page
// never says what the bulletin does not; bar charts of the calls by hour and by connect rate; and
// the figures as a table, so that nothing is only in a picture. No script and nothing from
// elsewhere: it opens from a file as from any web server.
// The days are the history's, or the log's own where no history is kept.
std::vector<std::string> HtmlPageLines(const BulletinInputs& inputs, const CallStats& stats,
                                       std::string_view ansi_bulletin,
                                       const std::vector<HistoryRow>& days);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_HTML_PAGE_H_
