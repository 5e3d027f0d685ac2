#ifndef QUORLEN_HOST_TEMPORARY_NAME_H_
#define QUORLEN_HOST_TEMPORARY_NAME_H_

#include <string>
#include <string_view>

namespace quorlen {

// The names of the files a run makes beside the ones it replaces: a prefix that tells which target
// they are for, then random letters, so that two runs, or a run and a killed run's leftovers,
// never take the same name.
std::string TemporaryName(const std::string& prefix);

// Whether a directory entry is a name TemporaryName gave for the prefix, or for a longer prefix
// that begins with it and goes on in letters, digits and dashes.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

}  // namespace quorlen

#endif  // QUORLEN_HOST_TEMPORARY_NAME_H_
