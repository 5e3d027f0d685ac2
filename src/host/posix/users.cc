/*
 * Turns user numbers into names by scanning /etc/passwd, falling back to the number, and builds
 * the ownership advice from them.
 */
#include "host/posix/users.h"

#include <unistd.h>

#include <fstream>

namespace quorlen {

std::string UserNamed(uid_t user) {
  const std::string number = std::to_string(user);
  std::ifstream passwd("/etc/passwd");
  for (std::string line; std::getline(passwd, line);) {
    const std::size_t name_end = line.find(':');
    // In "bbs:x:1001:..." the colons at 3 and 5 put the number at 6. With either colon missing,
    // find's npos plus one wraps to 0, and the line is skipped.
    const std::size_t uid_start = line.find(':', name_end + 1) + 1;
    if (name_end == std::string::npos || uid_start == 0) continue;
    if (line.compare(uid_start, line.find(':', uid_start) - uid_start, number) == 0) {
      return line.substr(0, name_end);
    }
  }
  return "uid " + number;
}

std::string OwnerHint(uid_t owner) {
  const uid_t runner = geteuid();
  if (owner == runner) return {};
  return "it is owned by " + UserNamed(owner) + ": run quorlen as that user, or give it to " +
         UserNamed(runner);
}

}  // namespace quorlen
