/* The floor of a whole ordinary run, in C so that no library's start-up is in it: the log read in
 * 1 MiB blocks and its CR bytes counted with memchr, then two files of about a bulletin's size put
 * in place durably in out/ (written, flushed, renamed over the old ones, the directory flushed),
 * the least that a careful program does on a night's log. Given a history file too, that file is
 * read and a copy of it put in place beside them, the least a run that keeps a history does; given
 * sizes after it, a file of each size is put in place too, as a web page and a JSON file are.
 * Guarded, it also holds a lock file in out/ while it works and keeps a link to each old file
 * until the new ones are in place, the guarantees a replace of several files together gives.
 * With --figures, every run of digits in the history is read as a number and the copy is written
 * from those numbers: the least a program that reads and writes a history's figures does.
 *   quorlen_careful_floor [--guarded] [--figures] LOG [HISTORY [BYTES...]] */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 20 };
static char buffer[kBlock];

static long long CountLines(int fd) {
  long long lines = 0;
  for (ssize_t got; (got = read(fd, buffer, kBlock)) > 0;) {
    const char* p = buffer;
    const char* end = buffer + got;
    while ((p = memchr(p, '\r', (size_t)(end - p))) != NULL) {
      ++lines;
      ++p;
    }
  }
  return lines;
}

static int guarded;

static int PutInPlace(const char* path, const char* bytes, size_t size) {
  char temporary[256];
  char kept[256];
  snprintf(temporary, sizeof temporary, "%s.new", path);
  snprintf(kept, sizeof kept, "%s.old", path);
  if (guarded) link(path, kept);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const int written = write(fd, bytes, size) == (ssize_t)size;
  const int synced = fsync(fd) == 0;
  close(fd);
  return written && synced && rename(temporary, path) == 0;
}

/* The bytes again, each run of digits read as a number and written back from it. */
static volatile unsigned long long figures_sum; /* so that no number goes unread */

static char* Refigured(const char* bytes, size_t size) {
  char* out = malloc(size + 1);
  size_t made = 0;
  unsigned long long sum = 0;
  for (size_t at = 0; out != NULL && at < size;) {
    if (bytes[at] < '0' || bytes[at] > '9') {
      out[made++] = bytes[at++];
      continue;
    }
    unsigned long long number = 0;
    size_t digits = 0;
    for (; at < size && bytes[at] >= '0' && bytes[at] <= '9' && digits < 19; ++at, ++digits) {
      number = number * 10 + (unsigned long long)(bytes[at] - '0');
    }
    sum += number;
    char text[20];
    size_t length = 0;
    do {
      text[length++] = (char)('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (length < digits) text[length++] = '0'; /* leading zeros, as they stood */
    while (length > 0) out[made++] = text[--length];
  }
  if (out != NULL && made != size) fprintf(stderr, "refigured %zu of %zu bytes\n", made, size);
  figures_sum = sum;
  return out;
}

/* The history's bytes, in memory of their own. */
static char* ReadHistory(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  size_t room = kBlock;
  char* bytes = malloc(room);
  *size = 0;
  for (ssize_t got; fd >= 0 && bytes && (got = read(fd, bytes + *size, room - *size)) > 0;) {
    *size += (size_t)got;
    if (*size == room) bytes = realloc(bytes, room *= 2);
  }
  if (fd >= 0) close(fd);
  return bytes;
}

int main(int argc, char** argv) {
  guarded = argc > 1 && strcmp(argv[1], "--guarded") == 0;
  argc -= guarded;
  argv += guarded;
  const int figures = argc > 1 && strcmp(argv[1], "--figures") == 0;
  argc -= figures;
  argv += figures;
  if (argc < 2) {
    fputs("usage: quorlen_careful_floor [--guarded] LOG [HISTORY [BYTES...]]\n", stderr);
    return 2;
  }
  const int lock = guarded ? open("out/.floor-lock", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                           : -1;
  if (guarded && (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)) {
    perror("out/.floor-lock");
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  const long long lines = CountLines(fd);
  close(fd);
  char bulletin[2600];
  memset(bulletin, ' ', sizeof bulletin);
  snprintf(bulletin, 32, "%lld", lines);
  size_t history_size = 0;
  char* history = argc >= 3 ? ReadHistory(argv[2], &history_size) : NULL;
  if (history != NULL && figures) {
    char* read = history;
    history = Refigured(read, history_size);
    free(read);
  }
  if (!PutInPlace("out/FLOOR.TXT", bulletin, sizeof bulletin) ||
      !PutInPlace("out/FLOOR.ANS", bulletin, sizeof bulletin) ||
      (history != NULL && !PutInPlace("out/FLOOR.CSV", history, history_size))) {
    perror("out");
    return 1;
  }
  free(history);
  for (int k = 3; k < argc; ++k) {
    const size_t size = strtoull(argv[k], NULL, 10);
    char* bytes = malloc(size + 1);
    char path[64];
    snprintf(path, sizeof path, "out/FLOOR.%d", k);
    if (bytes == NULL) return 1;
    memset(bytes, 'x', size);
    if (!PutInPlace(path, bytes, size)) {
      perror(path);
      return 1;
    }
    free(bytes);
  }
  const int directory = open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) {
    perror("out");
    return 1;
  }
  close(directory);
  if (guarded) {
    const char* const outputs[] = {"out/FLOOR.TXT.old", "out/FLOOR.ANS.old", "out/FLOOR.CSV.old",
                                   "out/FLOOR.3.old", "out/FLOOR.4.old"};
    for (size_t k = 0; k < sizeof outputs / sizeof *outputs; ++k) unlink(outputs[k]);
    unlink("out/.floor-lock");
    close(lock);
  }
  printf("%lld\n", lines);
  return 0;
}
