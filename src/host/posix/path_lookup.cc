/*
 * Resolves a path whose letter case may differ from the names on disk. FindIgnoringCase splits it
 * with Components and rebuilds it from the left with Join, probing with Present and listing a
 * directory only where the exact name is absent. To these probes a missing entry is an ordinary
 * answer; other failures are raised as errors.
 */
#include "host/posix/path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/ascii.h"
#include "host/posix/errors.h"
#include "host/posix/system_calls.h"

namespace quorlen {

namespace {

std::string EntryIgnoringCase(const std::string& directory, const std::string& name) {
  std::vector<std::string> names;
  if (!ListDirectory(directory, names)) return {};
  std::string found;
  for (const std::string& entry : names) {
    // In byte order capitals come first: of "readme" and "README" the latter is kept, whichever is
    // listed first.
    if (SameIgnoringCase(name, entry) && (found.empty() || entry < found)) found = entry;
  }
  return found;
}

}  // namespace

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    // With no slash left, the end of the path stands in for one, which takes the last name and
    // ends the loop. Empty stretches are dropped: "/a//b/" gives "a" and "b".
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  if (Retrying([&] { return stat(path.c_str(), &st); }) == 0) return S_ISDIR(st.st_mode);
  if (!Missing(errno)) RaisePathError(path, true);
  return false;
}

bool Present(const std::string& path) {
  struct stat st;
  if (Retrying([&] { return lstat(path.c_str(), &st); }) == 0) return true;
  if (!Missing(errno)) RaisePathError(path, true);
  return false;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  DIR* dir;
  do dir = opendir(directory.empty() ? "." : directory.c_str());
  while (dir == nullptr && errno == EINTR);
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    RaisePathError(directory, false);
  }
  for (;;) {
    // A null entry means either the end or a failure; only an errno cleared before each call tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr && errno == EINTR) continue;
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  // Kept before closedir, which may change errno.
  const int error = errno;
  closedir(dir);
  if (error != 0) RaiseHostError(DeviceError(error), directory, error);
  return true;
}

std::string FindIgnoringCase(const std::string& path) {
  if (path.empty() || Present(path)) return path;
  std::string resolved = path.front() == '/' ? "/" : "";
  bool lookup = true;
  for (const std::string& part : Components(path)) {
    const std::string exact = Join(resolved, part);
    if (lookup && !Present(exact)) {
      const std::string found = EntryIgnoringCase(resolved, part);
      // After one component without a match, the rest are joined as written, with no further
      // looks.
      lookup = !found.empty();
      resolved = lookup ? Join(resolved, found) : exact;
    } else {
      resolved = exact;
    }
  }
  if (path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace quorlen
