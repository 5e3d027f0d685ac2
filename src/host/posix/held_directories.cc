#include "host/posix/held_directories.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>

#include "base/run_error.h"
#include "host/file_primitives.h"
#include "host/posix/errors.h"
#include "host/posix/path_lookup.h"
#include "host/posix/users.h"

namespace quorlen {

namespace {

// Symbolic links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

std::deque<std::string> Pending(const std::string& path) {
  const std::vector<std::string> parts = Components(path);
  return {parts.begin(), parts.end()};
}

const char* KindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISDIR(st.st_mode)) return "a directory";
  return "a file";
}

// An opened directory, as the run holds it. Whether others may write in it is told by its group
// and other bits: where an ACL grants another user or group the right to write, its mask, which
// the group bits show, grants it too.
std::shared_ptr<HeldDirectory> Holding(int fd, const struct stat& st, std::string path,
                                       const HeldDirectory* reached_from = nullptr) {
  auto held = std::make_shared<HeldDirectory>();
  held->fd.Reset(fd);
  held->st = st;
  held->path = std::move(path);
  held->shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  held->vouching = st.st_uid;
  if (reached_from != nullptr && reached_from->shared && st.st_uid != geteuid() &&
      st.st_uid != reached_from->vouching) {
    held->shared = true;
    held->vouching = reached_from->vouching;
  }
  return held;
}

// The directory a walk begins from: the root, or the current directory.
std::shared_ptr<HeldDirectory> Start(const std::string& path) {
  Descriptor fd(Retrying([&] { return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (fd.get() < 0) RaisePathError(path, true);
  struct stat st;
  if (Retrying([&] { return fstat(fd.get(), &st); }) != 0) RaisePathError(path, true);
  return Holding(fd.Release(), st, path);
}

// Where the link open on `fd` points.
std::string LinkText(int fd, const std::string& at, const std::string& shown) {
  char target[PATH_MAX];
  const ssize_t size = Retrying([&] { return readlinkat(fd, "", target, sizeof target - 1); });
  if (size < 0) RaisePathError(at, true, errno, shown);
  return std::string(target, static_cast<std::size_t>(size));
}

// The component opened where it stands, never through a link: nothing (-1) only where it is not
// there, as a second look by another call agrees. A look that fails must never be taken for a
// file that is not there, which the run would then make anew (a history of years begun again, a
// file's owner and mode lost).
int OpenComponent(const HeldDirectory& in, const std::string& name, const std::string& at,
                  const std::string& shown) {
  for (int look = 0; look < 2; ++look) {
    const int fd = Retrying(
        [&] { return openat(in.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
    if (fd >= 0) return fd;
    if (errno != ENOENT) RaisePathError(at, true, errno, shown);
    struct stat st;
    if (Retrying([&] { return fstatat(in.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) !=
            0 &&
        errno == ENOENT) {
      return -1;
    }
  }
  RaiseLookFailed(shown);
}

// A directory that is not the one the run looked at before.
[[noreturn]] void RaiseChangedMeanwhile(const std::string& path) {
  RaiseError(kPathFileAccessError, path, "it was changed while the run looked at it",
             "run quorlen again");
}

}  // namespace

std::string HeldDirectory::OpenPath() const {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
  return access(proc.c_str(), F_OK) == 0 ? proc : path;
}

// The kernel names the directory a descriptor holds by its path from the root, links resolved, as
// realpath would after reading that same link: one call in place of a readlink for every
// component. Where it names none (a directory removed or out of the root's reach), realpath says.
const std::string& HeldDirectory::RealPath() const {
  if (real_path_) return *real_path_;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
  char target[PATH_MAX];
  const ssize_t size = readlink(proc.c_str(), target, sizeof target);
  std::string named(target, size > 0 ? static_cast<std::size_t>(size) : 0);
  if (size <= 0 || size == sizeof target || !named.starts_with("/") ||
      named.ends_with(" (deleted)")) {
    named = realpath(OpenPath().c_str(), target) != nullptr ? target : "";
  }
  return real_path_.emplace(std::move(named));
}

void RefusePlanted(const HeldDirectory& in, const struct stat& st, const std::string& at,
                   const char* use, const std::string& shown) {
  if (!in.shared || st.st_uid == geteuid() || st.st_uid == in.vouching) return;
  const bool ordinary = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  if (ordinary && !in.sticky()) return;
  RaiseError(kPathFileAccessError, shown,
             at + " is " + KindOf(st) + " of " + UserNamed(st.st_uid) +
                 " in a directory that others may write",
             std::string("one that neither you nor the directory's owner made is not ") + use);
}

Walked HeldDirectories::Walk(const std::string& path, bool guarded) {
  std::shared_ptr<const HeldDirectory> at = Hold(path.starts_with("/") ? "/" : ".");
  std::string walked = path.starts_with("/") ? "/" : "";
  std::deque<std::string> pending = Pending(path);
  const bool names_a_directory = path.ends_with("/");
  for (int links = 0; !pending.empty();) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name == ".") continue;
    const bool last = pending.empty();
    const std::string here = Join(walked, name);
    Descriptor fd(OpenComponent(*at, name, here, path));
    if (fd.get() < 0) {
      if (!last || names_a_directory) RaiseHostError(kPathNotFound, path, ENOENT);
      return Ended(at, {at, name, here, false, {}});
    }
    struct stat st;
    if (Retrying([&] { return fstat(fd.get(), &st); }) != 0) RaiseLookFailed(path);
    if (S_ISLNK(st.st_mode)) {
      if (guarded) RefusePlanted(*at, st, here, "followed", path);
      if (++links > kMaxLinks) RaiseHostError(kPathNotFound, path, ELOOP);
      const std::string to = LinkText(fd.get(), here, path);
      std::deque<std::string> more = Pending(to);
      pending.insert(pending.begin(), more.begin(), more.end());
      if (to.starts_with("/")) {
        at = Hold("/");
        walked = "/";
      }
      continue;
    }
    const bool directory = S_ISDIR(st.st_mode);
    if (guarded) RefusePlanted(*at, st, here, directory ? "entered" : "replaced", path);
    if (!directory && (!last || names_a_directory)) RaiseHostError(kPathNotFound, path, ENOTDIR);
    if (last) return Ended(at, {at, name, here, true, st});
    if (name == "..") {
      walked = walked.empty() || walked == ".." || walked.ends_with("/..") ? Join(walked, "..")
                                                                           : DirectoryOf(walked);
      if (walked == ".") walked.clear();
    } else {
      walked = here;
    }
    const auto held = held_.find(walked.empty() ? "." : walked);
    at = held != held_.end() && SameFile(held->second->st, st)
             ? held->second
             : Holding(fd.Release(), st, walked.empty() ? "." : walked, at.get());
  }
  // The path names the directory it ended in.
  return {at, ".", walked.empty() ? "." : walked, true, at->st};
}

// The directory a walk ended in is held under its path: every later step there goes through it,
// and one that another walk finds changed meanwhile is refused.
Walked HeldDirectories::Ended(const std::shared_ptr<const HeldDirectory>& at, Walked walked) {
  const auto [held, fresh] = held_.emplace(DirectoryOf(walked.path), at);
  if (!fresh && !SameFile(held->second->st, at->st))
    RaiseChangedMeanwhile(DirectoryOf(walked.path));
  walked.directory = held->second;
  return walked;
}

std::shared_ptr<const HeldDirectory> HeldDirectories::Hold(const std::string& path) {
  if (const auto held = held_.find(path); held != held_.end()) return held->second;
  std::shared_ptr<const HeldDirectory> directory;
  if (path == "/" || path == ".") {
    directory = Start(path);
  } else {
    const Walked walked = Walk(path, true);
    if (!walked.exists) RaiseHostError(kPathNotFound, path, ENOENT);
    if (!S_ISDIR(walked.st.st_mode)) RaiseHostError(kPathNotFound, path, ENOTDIR);
    if (walked.name == ".") {
      directory = walked.directory;
    } else {
      Descriptor fd(Retrying([&] {
        return openat(walked.directory->fd.get(), walked.name.c_str(),
                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }));
      if (fd.get() < 0) RaisePathError(path, true);
      struct stat st;
      if (Retrying([&] { return fstat(fd.get(), &st); }) != 0) RaisePathError(path, true);
      if (!SameFile(st, walked.st)) RaiseChangedMeanwhile(path);
      directory = Holding(fd.Release(), st, path, walked.directory.get());
    }
  }
  held_.emplace(path, directory);
  return directory;
}

std::shared_ptr<const HeldDirectory> HeldDirectories::Held(const std::string& path) const {
  const auto held = held_.find(DirectoryOf(path));
  return held == held_.end() ? nullptr : held->second;
}

}  // namespace quorlen
