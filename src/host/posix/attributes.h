#ifndef QUORLEN_HOST_POSIX_ATTRIBUTES_H_
#define QUORLEN_HOST_POSIX_ATTRIBUTES_H_

#include <sys/types.h>

#include <string>

#include "host/posix/held_directories.h"

namespace quorlen {

// The permissions a new file is given once it is made for its user alone: those of the file it
// replaces (named `replaced` in the same directory), its owner, group, mode and access ACL, read
// from that file itself, opened where it stands and never through a link put in its place
// meanwhile; or, where `replaced` is empty, the mode that an ordinary new file in its directory
// gets. `fd` is the new file open at `path`, in `directory`.
void GiveAttributes(int fd, const HeldDirectory& directory, const std::string& path,
                    const std::string& replaced);

// The process's umask, read once while the program is still one thread: reading it means setting
// it.
mode_t ProcessUmask();

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_ATTRIBUTES_H_
