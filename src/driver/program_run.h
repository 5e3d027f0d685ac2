#ifndef QUORLEN_DRIVER_PROGRAM_RUN_H_
#define QUORLEN_DRIVER_PROGRAM_RUN_H_

#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/console.h"
#include "runtime/file_channels.h"
#include "runtime/run_end.h"

namespace quorlen {

// The whole run, from the cleared screen to the ANSI bulletin, under the error trap; `arguments`
// are the words of the caller log's path. Without `may_prompt` no key is awaited at the end.
RunOutcome RunProgram(const std::vector<std::string>& arguments, Console& console,
                      FileChannels& files, Host& host, bool may_prompt = true);

// The program on a host: the options, the console chosen, the run, the exit status.
int RunOnHost(const std::vector<std::string>& arguments, Host& host);

// The program on the host of this platform, with the arguments after the program's name; returns
// the exit status.
int RealMain(int argc, char** argv);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_PROGRAM_RUN_H_
