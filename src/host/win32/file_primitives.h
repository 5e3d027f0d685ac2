#ifndef QUORLEN_HOST_WIN32_FILE_PRIMITIVES_H_
#define QUORLEN_HOST_WIN32_FILE_PRIMITIVES_H_

#include <memory>

#include "host/file_primitives.h"

namespace quorlen {

// The Win32 file system as the host's primitives.
std::unique_ptr<FilePrimitives> MakeWin32FilePrimitives();

}  // namespace quorlen

#endif  // QUORLEN_HOST_WIN32_FILE_PRIMITIVES_H_
