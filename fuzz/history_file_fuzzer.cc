// Arbitrary bytes as the history file: reading them either gives rows or refuses them with error
// 54; the rows written out read back the same, and written again give the same bytes. A file
// without a carriage return or a quote reads alike with CR LF line ends, as a spreadsheet may save
// it: the rows this program writes are read by a way of their own, which must agree with the
// reading of fields that takes every other row.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/run_error.h"
#include "bulletins/history_file.h"

namespace {

using namespace quorlen;

// The rows, or the error's reason.
std::string Outcome(const std::string& bytes, History& history) {
  try {
    history = ReadHistoryFile(bytes);
    return {};
  } catch (const RunError& error) {
    if (error.number() != kBadFileMode) std::abort();
    return error.reason();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header, so that the rows after it are read; the input's own bytes make the rows.
  const std::string bytes = [&] {
    std::string header;
    for (const std::string& column : HistoryColumns())
      header += (header.empty() ? "" : ",") + column;
    return header + "\n" + std::string(reinterpret_cast<const char*>(data), size);
  }();
  History history;
  const std::string refused = Outcome(bytes, history);
  if (refused.empty()) {
    const std::string written = HistoryFileBytes(history);
    History again;
    if (!Outcome(written, again).empty() || again.rows() != history.rows()) std::abort();
    if (HistoryFileBytes(again) != written) std::abort();
  }
  if (bytes.find_first_of("\r\"") == std::string::npos) {
    std::string saved;
    for (const char c : bytes) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
    History read;
    if (Outcome(saved, read) != refused || read.rows() != history.rows()) std::abort();
  }
  return 0;
}
