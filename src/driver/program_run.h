#ifndef QUORLEN_DRIVER_PROGRAM_RUN_H_
#define QUORLEN_DRIVER_PROGRAM_RUN_H_

#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/run_end.h"
#include "runtime/text_file.h"

namespace quorlen {

// The whole run, from the cleared screen to the ANSI bulletin, under the error trap.
RunOutcome RunProgram(const std::vector<std::string>& arguments, Console& console,
                      FileChannels& files, const RunEnd::Host& host);

// The program on this host: its console, keyboard and interrupts; returns the exit status.
int RealMain(const std::vector<std::string>& arguments);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_PROGRAM_RUN_H_
