#include "host/posix/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <vector>

#include "base/run_error.h"
#include "host/file_primitives.h"
#include "host/posix/errors.h"
#include "host/posix/path_lookup.h"
#include "host/posix/system_calls.h"
#include "host/posix/users.h"

namespace quorlen {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// A file system that keeps no owners, modes or ACLs says so in one of these ways.
bool Refused(int error) {
  // One error on Linux, two on other systems.
  // NOLINTNEXTLINE(misc-redundant-expression)
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// An extended attribute of the file at the path, not through a link; its size, or -1 with errno.
ssize_t AttributeOf(const std::string& path, const char* name, std::vector<unsigned char>& value,
                    bool follow) {
  for (;;) {
    const ssize_t size = Retrying([&] {
      return follow ? getxattr(path.c_str(), name, value.data(), value.size())
                    : lgetxattr(path.c_str(), name, value.data(), value.size());
    });
    if (size >= 0 || errno != ERANGE) return size;
    value.resize(value.size() * 4);
  }
}

// The mode that open() with 0666 gives a new file in the directory: the owner, group (or mask)
// and other entries of its default ACL where it has one, which the umask then does not narrow;
// else 0666 less the umask.
mode_t OrdinaryMode(const HeldDirectory& directory) {
  std::vector<unsigned char> acl(4 + 8 * 32);
  const ssize_t size = AttributeOf(directory.OpenPath(), kDefaultAcl, acl, true);
  if (size < 4 + 8) return 0666 & ~ProcessUmask();
  // A version word, then entries of a tag, permissions and an id, little-endian whatever the
  // processor.
  int owner = 0, group = 0, mask = -1, other = 0;
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8) {
    const int tag = acl[at] | acl[at + 1] << 8;
    const int permissions = acl[at + 2] & 7;
    if (tag == 0x01) owner = permissions;
    if (tag == 0x04) group = permissions;
    if (tag == 0x10) mask = permissions;
    if (tag == 0x20) other = permissions;
  }
  const int group_class = mask >= 0 ? mask : group;
  return static_cast<mode_t>((owner & 6) << 6 | (group_class & 6) << 3 | (other & 6));
}

// The file a new one replaces, opened where it stands and never through a link, so that what it
// gives is its own: for reading where the run may read it, else for its attributes alone.
class OldFile {
 public:
  OldFile(const HeldDirectory& directory, const std::string& name)
      : path_(Join(directory.path, name)) {
    fd_.Reset(Retrying([&] {
      return openat(directory.fd.get(), name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    readable_ = fd_.get() >= 0;
    if (!readable_) {
      fd_.Reset(Retrying([&] {
        return openat(directory.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      }));
    }
    if (fd_.get() < 0) RaisePathError(path_, true);
    if (Retrying([&] { return fstat(fd_.get(), &st_); }) != 0) RaisePathError(path_, true);
    if (!S_ISREG(st_.st_mode)) {
      RaiseError(kPathFileAccessError, path_, "it was changed while it was being replaced");
    }
  }
  const struct stat& st() const { return st_; }
  const std::string& path() const { return path_; }
  // An extended attribute of the file itself; its size, or -1 with errno.
  ssize_t Attribute(const char* name, std::vector<unsigned char>& value) const {
    if (!readable_) {
      return AttributeOf("/proc/self/fd/" + std::to_string(fd_.get()), name, value, true);
    }
    for (;;) {
      const ssize_t size =
          Retrying([&] { return fgetxattr(fd_.get(), name, value.data(), value.size()); });
      if (size >= 0 || errno != ERANGE) return size;
      value.resize(value.size() * 4);
    }
  }

 private:
  std::string path_;
  Descriptor fd_;
  bool readable_ = false;
  struct stat st_ {};
};

// The new file open on a descriptor, given what it takes.
class NewFile {
 public:
  NewFile(int fd, const std::string& path) : fd_(fd), path_(path) {}

  void TakeOrdinaryMode(const HeldDirectory& directory) {
    if (Retrying([&] { return fchmod(fd_, OrdinaryMode(directory)); }) != 0 && !Refused(errno)) {
      RaiseCannotCarry("permissions", errno);
    }
  }

  void TakeAttributesOf(const OldFile& replaced) {
    const struct stat& old = replaced.st();
    mode_t mode = old.st_mode & 07777;
    if (!TakeOwner(old)) mode &= 0777;  // set-id bits stay only with their owner
    if (Retrying([&] { return fchmod(fd_, mode); }) != 0) {
      const int error = errno;
      // Where the file system keeps no modes of its own (FAT, many network shares), the mount
      // gives every file the same one.
      if (!Refused(error) || (Now().st_mode & 07777) != mode) {
        RaiseCannotCarry("permissions", error);
      }
    }
    TakeAccessAclOf(replaced);
  }

 private:
  struct stat Now() {
    struct stat now;
    if (Retrying([&] { return fstat(fd_, &now); }) != 0) RaisePathError(path_, true);
    return now;
  }

  [[noreturn]] void RaiseCannotCarry(const char* what, int error, std::string hint = {}) {
    RaiseError(Refused(error) ? kPathFileAccessError : PathError(error, path_, true), path_,
               std::string("the new file cannot be given the old one's ") + what + ": " +
                   std::strerror(error),
               std::move(hint));
  }

  // The owner and the group of the old file; where the owner cannot be given away, the group
  // alone, which a member of the board's group may set. Returns whether the owner was set.
  bool TakeOwner(const struct stat& old) {
    if (Retrying([&] { return fchown(fd_, old.st_uid, old.st_gid); }) == 0) return true;
    const int error = errno;
    if (!Refused(error)) RaisePathError(path_, true, error);
    if (error == EPERM &&
        Retrying([&] { return fchown(fd_, static_cast<uid_t>(-1), old.st_gid); }) == 0) {
      return false;
    }
    // Where the mount gives every file its owner, the new file already has the old one's.
    const struct stat now = Now();
    if (now.st_gid != old.st_gid) RaiseCannotCarry("group", error, OwnerHint(old.st_uid));
    return now.st_uid == old.st_uid;
  }

  // The old file's access ACL, or none where it had none; nothing where the file system keeps no
  // ACLs.
  void TakeAccessAclOf(const OldFile& replaced) {
    std::vector<unsigned char> acl(256);
    const ssize_t size = replaced.Attribute(kAccessAcl, acl);
    if (size < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return;
      if (errno != ENODATA) RaisePathError(replaced.path(), true);
      // An ACL the new file took from its directory's default ACL goes: the old file had none.
      if (Retrying([&] { return fremovexattr(fd_, kAccessAcl); }) != 0 && errno != ENODATA &&
          errno != ENOTSUP) {
        RaiseCannotCarry("access ACL", errno);
      }
      return;
    }
    if (Retrying([&] {
          return fsetxattr(fd_, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0);
        }) != 0) {
      RaiseCannotCarry("access ACL", errno);
    }
  }

  int fd_;
  const std::string& path_;
};

}  // namespace

mode_t ProcessUmask() {
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

void GiveAttributes(int fd, const HeldDirectory& directory, const std::string& path,
                    const std::string& replaced) {
  NewFile file(fd, path);
  if (replaced.empty()) {
    file.TakeOrdinaryMode(directory);
  } else {
    file.TakeAttributesOf(OldFile(directory, replaced));
  }
}

}  // namespace quorlen
