// The floor of the scan: reads a file in 1 MiB page-aligned blocks and counts its CR bytes with
// memchr, the least that any line-by-line reader must do.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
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
  std::printf("%llu\n", lines);
  return 0;
}
