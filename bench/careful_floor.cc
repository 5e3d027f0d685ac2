// The floor of a whole ordinary run: reads a log in 1 MiB page-aligned blocks, finds each line end
// with memchr, and puts two small files in place durably (written, flushed, renamed over the old
// ones, the directory flushed): the least a careful program does on a night's log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool PutInPlace(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool synced = fsync(fd) == 0;
  close(fd);
  return written && synced && rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: careful_floor FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr std::size_t kBlock = 1024 * 1024;
  char* buffer = static_cast<char*>(std::aligned_alloc(4096, kBlock));
  unsigned long long lines = 0;
  for (ssize_t got; (got = read(fd, buffer, kBlock)) > 0;) {
    const char* p = buffer;
    const char* end = buffer + got;
    while (
        (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  // Two files of about a bulletin's size.
  const std::string bulletin = std::to_string(lines) + std::string(2500, ' ') + "\r\n";
  if (!PutInPlace("out/FLOOR.TXT", bulletin) || !PutInPlace("out/FLOOR.ANS", bulletin)) {
    std::perror("out");
    return 1;
  }
  const int directory = open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) {
    std::perror("out");
    return 1;
  }
  close(directory);
  return 0;
}
