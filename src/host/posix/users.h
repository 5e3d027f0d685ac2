#ifndef QUORLEN_HOST_POSIX_USERS_H_
#define QUORLEN_HOST_POSIX_USERS_H_

#include <sys/types.h>

#include <string>

namespace quorlen {

// "mallory", as the password file names the user, or "uid 1001" for one it does not name.
std::string UserNamed(uid_t user);

// What to do about a file of `owner`'s that this run may not replace, or empty where the run is
// the owner's: "it is owned by root: run quorlen as that user, or give it to bbs".
std::string OwnerHint(uid_t owner);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_USERS_H_
