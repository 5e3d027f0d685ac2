#ifndef QUORLEN_HOST_POSIX_SYSTEM_CALLS_H_
#define QUORLEN_HOST_POSIX_SYSTEM_CALLS_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "host/interrupt.h"

namespace quorlen {

// A call that a signal interrupted is made again.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A call that may wait long (a FIFO's reader, a slow device) also gives way to a break.
template <typename Call>
auto RetryingUnlessInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    CheckForInterrupt();
  }
}

// Writes every byte, the writes a signal interrupts made again, and with `breakable` a break
// noticed meanwhile. False where a write fails, with errno telling why: ENOSPC where one took
// nothing.
inline bool WriteAll(int fd, const char* data, std::size_t size, bool breakable) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) {
      if (breakable) CheckForInterrupt();
      continue;
    }
    if (put == 0) errno = ENOSPC;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A descriptor closed however its holder's scope is left.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_POSIX_SYSTEM_CALLS_H_
