#ifndef QUORLEN_HOST_POSIX_PATH_LOOKUP_H_
#define QUORLEN_HOST_POSIX_PATH_LOOKUP_H_

#include <string>
#include <vector>

namespace quorlen {

// Paths as DOS finds them on a file system whose names tell capitals from small letters.

std::string Join(const std::string& directory, const std::string& name);
// The names a path is made of, in order, its slashes left out.
std::vector<std::string> Components(const std::string& path);
// Whether a directory is at the path, links followed; a failure to look other than "missing" is
// the run's error.
bool IsDirectory(const std::string& path);
// Whether anything is at the path, a link itself included.
bool Present(const std::string& path);
// The names in a directory; false when it cannot be listed because it does not exist.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names);
// The path as written where something is there; otherwise each component matched to its
// directory's entries regardless of case, the first in byte order where several match, so that
// the choice does not depend on the directory's order. A path that ends in a slash keeps it: it
// names a directory, whatever is there.
std::string FindIgnoringCase(const std::string& path);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_PATH_LOOKUP_H_
