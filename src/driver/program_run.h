#ifndef QUORLEN_DRIVER_PROGRAM_RUN_H_
#define QUORLEN_DRIVER_PROGRAM_RUN_H_

#include <string>
#include <vector>

#include "driver/options.h"
#include "host/host.h"
#include "runtime/console.h"
#include "runtime/file_channels.h"
#include "runtime/run_end.h"

namespace quorlen {

// The whole run, from the cleared screen to the ANSI bulletin (and the page and the JSON file the
// options ask for), under the error trap. A quiet run awaits no key at the end.
RunOutcome RunProgram(const Options& options, Console& console, FileChannels& files, Host& host);

// The program on a host: the options, the console chosen, the run, the exit status.
int RunOnHost(const std::vector<std::string>& arguments, Host& host);

// The program on the host of this platform, with the arguments after the program's name; returns
// the exit status.
int RealMain(int argc, char** argv);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_PROGRAM_RUN_H_
