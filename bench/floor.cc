// The floors the scan is measured against. The scan's floor reads a file in 1 MiB page-aligned
// blocks and counts its CR bytes with memchr, the least that any line-by-line reader must do; with
// --threads N, N threads do so at once, each for its own Nth of the file (read at offsets), the
// least that N threads must do. With --copy, the file is copied to standard output in 1 MiB
// blocks, the least that writing the screen's bytes costs.
//   quorlen_floor [--threads N | --copy] FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

unsigned long long CountLines(int fd, off_t from, off_t to) {
  char* buffer = static_cast<char*>(std::aligned_alloc(4096, kBlock));
  unsigned long long lines = 0;
  for (off_t at = from; at < to;) {
    const ssize_t got = pread(fd, buffer, std::min<off_t>(kBlock, to - at), at);
    if (got <= 0) break;
    at += got;
    const char* p = buffer;
    const char* end = buffer + got;
    while (
        (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  std::free(buffer);
  return lines;
}

unsigned long long CountLinesInParts(int fd, int threads) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  std::vector<unsigned long long> lines(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (int part = 0; part < threads; ++part) {
    const off_t from = st.st_size / threads * part;
    const off_t to = part + 1 == threads ? st.st_size : st.st_size / threads * (part + 1);
    workers.emplace_back([&, part, from, to] { lines[part] = CountLines(fd, from, to); });
  }
  unsigned long long total = 0;
  for (int part = 0; part < threads; ++part) {
    workers[part].join();
    total += lines[part];
  }
  return total;
}

bool Copy(int fd) {
  char* buffer = static_cast<char*>(std::aligned_alloc(4096, kBlock));
  bool copied = true;
  for (ssize_t got; copied && (got = read(fd, buffer, kBlock)) > 0;) {
    copied = write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)) == got;
  }
  std::free(buffer);
  return copied;
}

}  // namespace

int main(int argc, char** argv) {
  const bool parts = argc == 4 && std::strcmp(argv[1], "--threads") == 0;
  const bool copy = argc == 3 && std::strcmp(argv[1], "--copy") == 0;
  if (argc != 2 && !parts && !copy) {
    std::fprintf(stderr, "usage: quorlen_floor [--threads N | --copy] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  if (copy) {
    if (Copy(fd)) return 0;
    std::perror("standard output");
    return 1;
  }
  const unsigned long long lines =
      parts ? CountLinesInParts(fd, std::atoi(argv[2])) : CountLines(fd, 0, 1LL << 62);
  std::printf("%llu\n", lines);
  return 0;
}
