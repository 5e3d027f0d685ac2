#ifndef QUORLEN_HOST_TEMPORARY_NAME_H_
#define QUORLEN_HOST_TEMPORARY_NAME_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quorlen {

// The names of the files a run makes beside the ones it replaces: a prefix that tells which target
// they are for, the run's mark (its machine and its process), then random letters, so that two
// runs, or a run and a killed run's leftovers, never take the same name, and a run can tell its
// neighbours' files from what a dead run left.
std::string TemporaryName(const std::string& prefix);

// Whether a directory entry is a name TemporaryName gave for the prefix, or for a longer prefix
// that begins with it and goes on in letters, digits and dashes, whole or cut short, in either
// case.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

// The mark of the run a temporary name was made by. A name without one was made by an earlier
// version of the program.
struct RunMark {
  bool marked = false;
  std::string machine;
  std::uint64_t process = 0;
};
RunMark RunMarkOf(std::string_view name);

// Whether a temporary file is what a run that no longer goes on left: one of this machine whose
// process has ended; or one a day old, as one of another machine, one of an earlier version or one
// whose name a file system cut short must be before it counts as left (its run cannot be asked,
// and a process number is taken again).
bool IsLeftover(std::string_view name, std::int64_t age_seconds);

// Given by the platform's files: what tells this machine (and its process namespace) from others
// sharing a folder, as eight hexadecimal digits; this process's number; and whether a process of
// this machine still runs.
std::string ThisMachine();
std::uint64_t ThisProcess();
bool ProcessRuns(std::uint64_t process);

}  // namespace quorlen

#endif  // QUORLEN_HOST_TEMPORARY_NAME_H_
