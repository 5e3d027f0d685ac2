#ifndef QUORLEN_HOST_POSIX_USERS_H_
#define QUORLEN_HOST_POSIX_USERS_H_

#include <sys/types.h>

#include <string>

namespace quorlen {

// "user 1001 (mallory)", or "user 1001" for one the password file does not name.
std::string UserNamed(uid_t user);

// What to do about a file of `owner`'s that this run may not replace, or empty where the run is
// the owner's: "it is owned by user 0 (root): run quorlen as that user, or give it to user 1234
// (bbs)".
std::string OwnerHint(uid_t owner);

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_USERS_H_
