// What tells this run's files from those of other runs, as the temporary names carry it.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "host/temporary_name.h"

namespace quorlen {

// The host's name and, on Linux, its process namespace: runs in two containers of one host may
// share a folder, and a process number means something only within its namespace.
std::string ThisMachine() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  std::string seen = name;
  char space[64] = {};
  if (readlink("/proc/self/ns/pid", space, sizeof space - 1) > 0) seen += space;
  std::uint32_t hash = 2166136261u;
  for (const char c : seen) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

std::uint64_t ThisProcess() { return static_cast<std::uint64_t>(getpid()); }

bool ProcessRuns(std::uint64_t process) {
  if (process == 0 || process > static_cast<std::uint64_t>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

}  // namespace quorlen
