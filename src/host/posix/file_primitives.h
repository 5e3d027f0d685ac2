#ifndef QUORLEN_HOST_POSIX_FILE_PRIMITIVES_H_
#define QUORLEN_HOST_POSIX_FILE_PRIMITIVES_H_

#include <memory>

#include "host/file_primitives.h"

namespace quorlen {

// The POSIX file system as the host's primitives.
std::unique_ptr<FilePrimitives> MakePosixFilePrimitives();

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_FILE_PRIMITIVES_H_
