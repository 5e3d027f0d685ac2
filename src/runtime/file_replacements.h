#ifndef QUORLEN_RUNTIME_FILE_REPLACEMENTS_H_
#define QUORLEN_RUNTIME_FILE_REPLACEMENTS_H_

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "host/file_primitives.h"

namespace quorlen {

// The files that a run writes. Each goes to a new file beside its target; once complete, it waits
// for the others, and Commit replaces all the targets together. Whatever is not committed leaves
// the old files as they were. A run holds the lock of each directory it writes in from its first
// new file to its last rename, so that the files of two runs at once never mix; under that lock
// it removes what a killed run left there. A target is known by its directory's identity and its
// name, however its path is spelled. A device or a FIFO is written where it is.
class FileReplacements {
 public:
  class Writer;

  explicit FileReplacements(FilePrimitives& files);
  ~FileReplacements();
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;

  // Before the first new file: opens the devices and FIFOs among the files the run will write,
  // which may wait for a reader while no lock is held, then takes the locks of the directories of
  // the others, in one order that every run keeps, so that two runs writing the same directories
  // in opposite orders never wait for each other. A path that cannot be examined or locked yet is
  // left to its Open, which reports why. Once prepared, a run is not prepared again: the history is
  // read under the locks, before the log is scanned, and the files are written after.
  void Prepare(const std::vector<std::string>& paths);
  // How long a run waits for another's lock of a directory before it gives up.
  void set_lock_patience(std::chrono::milliseconds patience) { lock_patience_ = patience; }
  // `path` is the host path; `label` is how the diagnostic names the file, whichever step fails.
  Writer& Open(const std::string& path, const FileLabel& label);
  void Commit();
  void Abandon() noexcept;

 private:
  struct Entry;
  const Entry* Waiting(const std::string& identity, const std::string& name) const;
  std::string Lock(const std::string& directory);
  void Drop(const Entry& earlier) noexcept;
  std::unique_ptr<HostFile> CreateBeside(Entry& entry);
  std::unique_ptr<HostFile> OpenInPlace(const std::string& target);
  void CopyBackup(Entry& entry);
  void PutOnDisk(Entry& entry);
  std::vector<const Entry*> RollBack(const std::vector<Entry*>& renamed) noexcept;
  void TellWhatStays(RunError& error, const std::vector<const Entry*>& left_new) const;

  FilePrimitives& files_;
  std::chrono::milliseconds lock_patience_ = std::chrono::seconds(30);
  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<std::string, std::unique_ptr<DirectoryLock>> locks_;
  std::map<std::string, RunError> lock_failures_;  // by identity: told again, not waited for again
  std::multimap<std::string, std::unique_ptr<HostFile>> in_place_;  // opened by Prepare
  bool prepared_ = false;
};

// One file being written.
class FileReplacements::Writer {
 public:
  void Write(const char* data, std::size_t size);
  // The file is complete: the disk begins writing it, and Commit waits for that before the first
  // rename, so that the disk writes the files of a run together, not one after another.
  void Finish();

 private:
  friend class FileReplacements;
  explicit Writer(Entry& entry) : entry_(entry) {}
  Entry& entry_;
};

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_FILE_REPLACEMENTS_H_
