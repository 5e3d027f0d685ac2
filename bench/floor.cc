// The floors the scan is measured against. The scan's floor reads a file in 1 MiB page-aligned
// blocks and counts its CR bytes with memchr, the least that any line-by-line reader must do; with
// --threads N, N threads do so at once, each for its own Nth of the file (read at offsets), the
// least that N threads must do. With --block, it reads 128 KiB blocks and counts their CRs in one
// vector pass, AVX-512 where the processor has it: the limit of any one-pass scan. With --copy,
// the file is copied to standard output in 1 MiB blocks, the least that writing the screen's
// bytes costs.
//   quorlen_floor [--threads N | --block | --copy] FILE
#include <fcntl.h>
#include <immintrin.h>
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

__attribute__((target("avx512bw,popcnt"))) unsigned long long CountCrs512(const char* bytes,
                                                                          std::size_t size) {
  unsigned long long crs = 0;
  const __m512i cr = _mm512_set1_epi8('\r');
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    const __m512i block = _mm512_loadu_si512(bytes + at);
    crs += static_cast<unsigned long long>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(block, cr)));
  }
  for (; at < size; ++at) crs += bytes[at] == '\r';
  return crs;
}

unsigned long long CountCrsPlain(const char* bytes, std::size_t size) {
  unsigned long long crs = 0;
  for (std::size_t at = 0; at < size; ++at) crs += bytes[at] == '\r';
  return crs;
}

unsigned long long CountLinesInBlocks(int fd) {
  constexpr std::size_t kSmallBlock = 128 * 1024;
  const bool wide = __builtin_cpu_supports("avx512bw");
  char* buffer = static_cast<char*>(std::aligned_alloc(4096, kSmallBlock));
  unsigned long long lines = 0;
  for (ssize_t got; (got = read(fd, buffer, kSmallBlock)) > 0;) {
    const auto size = static_cast<std::size_t>(got);
    lines += wide ? CountCrs512(buffer, size) : CountCrsPlain(buffer, size);
  }
  std::free(buffer);
  return lines;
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
  const bool blocks = argc == 3 && std::strcmp(argv[1], "--block") == 0;
  if (argc != 2 && !parts && !copy && !blocks) {
    std::fprintf(stderr, "usage: quorlen_floor [--threads N | --block | --copy] FILE\n");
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
  const unsigned long long lines = parts    ? CountLinesInParts(fd, std::atoi(argv[2]))
                                   : blocks ? CountLinesInBlocks(fd)
                                            : CountLines(fd, 0, 1LL << 62);
  std::printf("%llu\n", lines);
  return 0;
}
