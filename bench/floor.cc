// The floors the program is measured against. The scan's floor reads a file in 1 MiB page-aligned
// blocks and counts its CR bytes with memchr, the least that any line-by-line reader must do.
// With --careful, the floor of a whole ordinary run: that, and two small files put in place
// durably (written, flushed, renamed over the old ones, the directory flushed), the least a
// careful program does on a night's log; given a history file too, that file read and a copy of it
// put in place beside them, the least a run that keeps a history does.
//   quorlen_floor [--careful] FILE [HISTORY]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

unsigned long long CountLines(int fd) {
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
  std::free(buffer);
  return lines;
}

bool Copy(int fd) {
  constexpr std::size_t kBlock = 1024 * 1024;
  char* buffer = static_cast<char*>(std::aligned_alloc(4096, kBlock));
  bool copied = true;
  for (ssize_t got; copied && (got = read(fd, buffer, kBlock)) > 0;) {
    copied = write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)) == got;
  }
  std::free(buffer);
  return copied;
}

bool PutInPlace(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool synced = fsync(fd) == 0;
  close(fd);
  return written && synced && rename(temporary.c_str(), path.c_str()) == 0;
}

std::string ReadWhole(const char* path) {
  std::string bytes;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  char block[64 * 1024];
  for (ssize_t got; fd >= 0 && (got = read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  if (fd >= 0) close(fd);
  return bytes;
}

// Two files of about a bulletin's size in out/, the history's copy if there is one, and the
// directory flushed.
bool PutBulletinsInPlace(unsigned long long lines, const char* history) {
  const std::string bulletin = std::to_string(lines) + std::string(2500, ' ') + "\r\n";
  if (!PutInPlace("out/FLOOR.TXT", bulletin) || !PutInPlace("out/FLOOR.ANS", bulletin)) {
    return false;
  }
  if (history != nullptr && !PutInPlace("out/FLOOR.CSV", ReadWhole(history))) return false;
  const int directory = open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = directory >= 0 && fsync(directory) == 0;
  if (directory >= 0) close(directory);
  return synced;
}

}  // namespace

int main(int argc, char** argv) {
  const bool careful = (argc == 3 || argc == 4) && std::strcmp(argv[1], "--careful") == 0;
  const bool copy = argc == 3 && std::strcmp(argv[1], "--copy") == 0;
  if (argc != 2 && !careful && !copy) {
    std::fprintf(stderr, "usage: floor [--careful FILE [HISTORY] | --copy FILE | FILE]\n");
    return 2;
  }
  const char* path = argv[argc == 4 ? 2 : argc - 1];
  const char* history = argc == 4 ? argv[3] : nullptr;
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
  const unsigned long long lines = CountLines(fd);
  if (careful && !PutBulletinsInPlace(lines, history)) {
    std::perror("out");
    return 1;
  }
  std::printf("%llu\n", lines);
  return 0;
}
