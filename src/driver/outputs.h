#ifndef QUORLEN_DRIVER_OUTPUTS_H_
#define QUORLEN_DRIVER_OUTPUTS_H_

#include <string>
#include <vector>

#include "base/run_error.h"
#include "driver/configuration.h"
#include "driver/options.h"
#include "runtime/file_channels.h"

namespace quorlen {

// A file the run reads or writes: its path, and how the diagnostic names it.
struct NamedFile {
  std::string path;
  FileLabel label;
};

// What the run writes, in the order it writes them.
enum class OutputKind {
  kMonoBulletin,
  kAnsiBulletin,
  kPeriodMono,
  kPeriodAnsi,
  kHtmlPage,
  kJsonFile,
  kHistoryFile
};
struct Output {
  OutputKind kind;
  NamedFile file;
  std::size_t period = 0;  // of a period's bulletin: which of the options' periods
};

// The two bulletins that quorlen.cfg names, the periods' bulletins, then the web outputs and the
// history the options ask for.
std::vector<Output> OutputsOf(const Configuration& configuration, const Options& options);
// Whether the output is one of the two bulletins that quorlen.cfg names.
inline bool IsBulletin(OutputKind kind) {
  return kind == OutputKind::kMonoBulletin || kind == OutputKind::kAnsiBulletin;
}
// Whether an output shows the days: the page, the JSON file and the history do; the bulletins show
// the whole log alone.
bool ShowsDays(const std::vector<Output>& outputs);
// The outputs but the bulletins, which keep their old bytes.
std::vector<Output> WithoutBulletins(const std::vector<Output>& outputs);
// Whether an output of the kind is written.
bool Writes(const std::vector<Output>& outputs, OutputKind kind);
// Whether the web page or the JSON file is written: they show each date once, and the time of the
// run.
bool WritesWebOutputs(const std::vector<Output>& outputs);

// How the diagnostic names the caller log as typed.
FileLabel CallerLogLabel(const std::string& typed);

// Every output replaces the file at its path. One that names an input (the caller log and
// quorlen.cfg), or an output before it, by any spelling or link, would lose that file (the caller
// log above all, which nothing can rebuild): it is refused with error 52. The two bulletins
// naming one file are as they always were: written twice, and the ANSI bulletin, written last,
// stays.
void RefuseOutputsOverOtherFiles(FileChannels& files, const NamedFile& caller_log,
                                 const std::vector<Output>& outputs);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_OUTPUTS_H_
