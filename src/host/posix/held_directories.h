#ifndef QUORLEN_HOST_POSIX_HELD_DIRECTORIES_H_
#define QUORLEN_HOST_POSIX_HELD_DIRECTORIES_H_

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/posix/system_calls.h"

namespace quorlen {

// A directory the run holds open: what it makes, renames, links or locks there goes through this
// descriptor, so that no link or folder put in a path's place after the run looked at it can
// change where the run writes.
struct HeldDirectory {
  Descriptor fd;  // opened for its path alone (O_PATH)
  struct stat st {};
  std::string path;     // as the run names it
  bool shared = false;  // another user may write in it: by its group or other bits, or an ACL
  // Besides the runner, the user whose links and the like are used there: its owner; or where it
  // was reached through a directory another user may write and is neither the runner's nor that
  // directory's owner's, that owner still, for what is under it is the other user's to plant.
  uid_t vouching = 0;

  bool sticky() const { return (st.st_mode & S_ISVTX) != 0; }
  // The path of the descriptor itself, for the calls that take no descriptor of this kind
  // (extended attributes); the directory's own path where there is no /proc.
  std::string OpenPath() const;
  // Its path from the root, every link resolved, as realpath gives it; empty where none can be
  // had. Asked once: the descriptor names one directory for the whole run.
  const std::string& RealPath() const;

 private:
  mutable std::optional<std::string> real_path_;
};

// Whether two looks found one file: the same number on the same device.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a path leads.
struct Walked {
  std::shared_ptr<const HeldDirectory> directory;  // that holds the last component
  std::string name;                                // the last component
  std::string path;                                // the path, its links followed
  bool exists = false;
  struct stat st {};  // of what the last component names, where it exists
};

// The directories the run holds, each walked to once.
//
// A path is walked a component at a time from a held directory, each component opened where it
// stands and never through a link (O_PATH | O_NOFOLLOW), and judged by what was opened (fstat),
// never by an earlier look at its name. Guarded, what a neighbour could have planted is refused
// with error 75, naming it and its owner, as the kernel's protected_symlinks has it but for every
// directory another user may write: there, a link, a FIFO or a device, at any component, is used
// only where it is the runner's or the directory's owner's; and where the directory is sticky too
// (others cannot replace the runner's files there, but can plant their own first), so is a
// directory entered and a regular file at the path's end. A directory of another user's reached so
// is judged as the one it stands in: what is under it is hers to plant.
class HeldDirectories {
 public:
  // Links are followed, the last one too. Where the last component is missing in a directory
  // that exists, it is not there: two looks of different kinds agree.
  Walked Walk(const std::string& path, bool guarded);
  // The directory at `path`, walked to where it is not held yet.
  std::shared_ptr<const HeldDirectory> Hold(const std::string& path);
  // The held directory of a path's parent, or none where it is not held (no walk: for the steps
  // that clean up and never fail).
  std::shared_ptr<const HeldDirectory> Held(const std::string& path) const;

 private:
  Walked Ended(const std::shared_ptr<const HeldDirectory>& at, Walked walked);

  std::map<std::string, std::shared_ptr<const HeldDirectory>> held_;
};

// Refuses what a neighbour could have planted in `in` (above): `st` is what is at `at` there, and
// `use` what the run would do with it ("followed", "written", "entered", "replaced").
void RefusePlanted(const HeldDirectory& in, const struct stat& st, const std::string& at,
                   const char* use, const std::string& shown);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_HELD_DIRECTORIES_H_
