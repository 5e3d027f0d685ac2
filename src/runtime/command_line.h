#ifndef QUORLEN_RUNTIME_COMMAND_LINE_H_
#define QUORLEN_RUNTIME_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace quorlen {

// The command tail as the host hands it over: the arguments joined by single blanks.
std::string CommandTail(const std::vector<std::string>& arguments);

// The tail with its leading blanks skipped and cut at the first CR or NUL: the path as typed.
std::string TypedCommandLineText(const std::string& tail);

// The typed text with its letters upper-cased, as DOS hands it over.
std::string CommandLineText(const std::string& tail);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_COMMAND_LINE_H_
