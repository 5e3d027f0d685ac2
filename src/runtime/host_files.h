#ifndef QUORLEN_RUNTIME_HOST_FILES_H_
#define QUORLEN_RUNTIME_HOST_FILES_H_

#include <cstddef>
#include <memory>
#include <string>

namespace quorlen {

// The host's file system, as the text files see it. Every failure raises the run-time error that
// the host's reason maps onto. The POSIX implementation lives in host_files_posix.cc.

// A file open for reading from its first byte.
class HostReader {
 public:
  virtual ~HostReader() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A file being written. Its bytes go to a new file beside the target, which replaces the target
// only when Commit succeeds, so a run that fails midway leaves the old file as it was.
class HostWriter {
 public:
  virtual ~HostWriter() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
  // Flushes to the disk and moves the new file over the target.
  virtual void Commit() = 0;
  // Removes the new file; the target stays as it was. Never fails.
  virtual void Abandon() = 0;
};

std::unique_ptr<HostReader> OpenHostReader(const std::string& path);
std::unique_ptr<HostWriter> OpenHostWriter(const std::string& path);

// The host file a path names: backslashes as separators and, where the path as written does not
// exist, each component matched to its directory's entries regardless of case.
std::string HostPath(const std::string& path);

// Whether a file exists at the path exactly as written (backslashes as separators).
bool HostFileExists(const std::string& path);

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_HOST_FILES_H_
