#include "runtime/file_replacements.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "base/ascii.h"
#include "base/run_error.h"

namespace quorlen {

namespace {

// Every new file of a run begins so; under a directory's lock, a name that begins so and is no file
// of the run holding it is what a killed run left.
constexpr const char* kOwnFiles = ".quorlen-";

// The new files of a target share a prefix of the program's name and a hash of the target's name:
// short enough beside any name the file system allows, and telling which target they were for.
std::string PrefixFor(const std::string& target) {
  std::uint32_t hash = 2166136261u;
  for (const char c : NameOf(target)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, ".quorlen-%08x-", static_cast<unsigned>(hash));
  return prefix;
}

}  // namespace

struct FileReplacements::Entry {
  FileLabel label;
  std::string target;
  std::string identity;  // of the target's directory: the target is that and its name
  std::string directory;
  std::string prefix;
  std::string temporary;  // empty once renamed, or for a file written in place
  std::string backup;     // a second name of the old file while the renames are under way
  bool existed = false;
  bool in_place = false;
  bool finished = false;
  std::unique_ptr<HostFile> file;
  std::unique_ptr<Writer> writer;
};

FileReplacements::FileReplacements(FilePrimitives& files) : files_(files) {}

FileReplacements::~FileReplacements() { Abandon(); }

namespace {

// Finished files kept open until the commit, at most: beyond, the earliest are put on the disk
// and closed, as they are at the commit.
constexpr std::size_t kMostWaitingOpen = 16;

// A directory that refuses new files refuses the bulletin however writable its old file is: the
// diagnostic says why the directory matters.
void ExplainRefusedDirectory(RunError& error, const std::string& directory) {
  if (error.number() == kPathFileAccessError && error.hint().empty()) {
    error.set_hint("the new bulletin is made beside the old one, so its directory (" + directory +
                   ") must be writable");
  }
}

}  // namespace

std::unique_ptr<HostFile> FileReplacements::CreateBeside(Entry& entry) {
  try {
    return files_.CreateTemporary(entry.directory, entry.prefix, entry.temporary);
  } catch (RunError& error) {
    ExplainRefusedDirectory(error, entry.directory);
    throw;
  }
}

void FileReplacements::Prepare(const std::vector<std::string>& paths) {
  if (prepared_) return;
  prepared_ = true;
  std::map<std::string, std::string> directories;  // by identity, the order of the locks
  for (const std::string& path : paths) {
    try {
      const FilePrimitives::Target target = files_.Inspect(path);
      if (target.kind == FilePrimitives::Kind::kOther) {
        in_place_.emplace(target.path, files_.OpenInPlace(target.path));
        continue;
      }
      if (target.kind != FilePrimitives::Kind::kRegular &&
          target.kind != FilePrimitives::Kind::kMissing) {
        continue;
      }
      const std::string directory = DirectoryOf(target.path);
      directories.emplace(files_.DirectoryIdentity(directory), directory);
    } catch (const RunError&) {
    }
  }
  for (const auto& [identity, directory] : directories) {
    try {
      Lock(directory);
    } catch (const RunError&) {
    }
  }
}

FileReplacements::Writer& FileReplacements::Open(const std::string& path, const FileLabel& label) {
  auto entry = std::make_unique<Entry>();
  entry->label = label;
  OnFile(label, [&] {
    FilePrimitives::Target target = files_.Inspect(path);
    if (target.kind == FilePrimitives::Kind::kDirectory) {
      RaiseError(kPathFileAccessError, {}, "it is a directory");
    }
    entry->target = target.path;
    if (target.kind == FilePrimitives::Kind::kOther) {
      entry->in_place = true;
      entry->file = OpenInPlace(target.path);
      return;
    }
    entry->existed = target.kind == FilePrimitives::Kind::kRegular;
    if (entry->existed) files_.CheckWritable(target.path, lock_patience_);
    entry->directory = DirectoryOf(target.path);
    entry->identity = Lock(entry->directory);
    // A file this run wrote but has not put in place yet is found regardless of case, as one
    // already there is; the later of two writes of one file, by any spelling, is the one that
    // stays. One still being written is open already, however it is spelled.
    if (const Entry* earlier = Waiting(entry->identity, NameOf(target.path))) {
      if (!earlier->finished) RaiseError(kFileAlreadyOpen);
      entry->target = earlier->target;
      Drop(*earlier);
    }
    entry->prefix = PrefixFor(entry->target);
    entry->file = CreateBeside(*entry);
    try {
      entry->file->CarryAttributesOf(entry->existed ? target.path : std::string());
    } catch (const RunError&) {
      entry->file.reset();
      files_.Remove(entry->temporary);
      throw;
    }
  });
  entry->writer.reset(new Writer(*entry));
  entries_.push_back(std::move(entry));
  // Finished files wait open for the commit, but never so many that the run's descriptors run out.
  // The new one is among the entries already, so that a failure here removes it with the rest.
  std::size_t waiting = 0;
  for (const auto& earlier : entries_) waiting += earlier->finished && earlier->file ? 1 : 0;
  for (const auto& earlier : entries_) {
    if (waiting < kMostWaitingOpen) break;
    if (!earlier->finished || !earlier->file || earlier->in_place) continue;
    PutOnDisk(*earlier);
    --waiting;
  }
  return *entries_.back()->writer;
}

// As Prepare opened it, or now where it did not.
std::unique_ptr<HostFile> FileReplacements::OpenInPlace(const std::string& target) {
  const auto opened = in_place_.find(target);
  if (opened == in_place_.end()) return files_.OpenInPlace(target);
  std::unique_ptr<HostFile> file = std::move(opened->second);
  in_place_.erase(opened);
  return file;
}

const FileReplacements::Entry* FileReplacements::Waiting(const std::string& identity,
                                                         const std::string& name) const {
  for (const auto& entry : entries_) {
    if (!entry->in_place && entry->identity == identity &&
        SameIgnoringCase(NameOf(entry->target), name)) {
      return entry.get();
    }
  }
  return nullptr;
}

// One lock for each directory, however the bulletins' paths name it: a second lock of the same
// directory would wait for the first. Once it is held, and before this run makes a file there,
// whatever a killed run left there goes. A lock that could not be had is not waited for twice.
// Returns the directory's identity.
std::string FileReplacements::Lock(const std::string& directory) {
  std::string identity = files_.DirectoryIdentity(directory);
  if (const auto failed = lock_failures_.find(identity); failed != lock_failures_.end()) {
    throw failed->second;
  }
  if (locks_.count(identity) == 0) {
    try {
      locks_[identity] = files_.LockDirectory(directory, lock_patience_);
    } catch (RunError& error) {
      ExplainRefusedDirectory(error, directory);
      lock_failures_.emplace(identity, error);
      throw;
    }
    files_.RemoveLeftovers(directory, kOwnFiles);
  }
  return identity;
}

void FileReplacements::Drop(const Entry& earlier) noexcept {
  std::erase_if(entries_, [&](const std::unique_ptr<Entry>& entry) {
    if (entry.get() != &earlier) return false;
    entry->file.reset();
    if (!entry->temporary.empty()) files_.Remove(entry->temporary);
    return true;
  });
}

void FileReplacements::Writer::Write(const char* data, std::size_t size) {
  OnFile(entry_.label, [&] { entry_.file->Write(data, size); });
}

void FileReplacements::Writer::Finish() {
  OnFile(entry_.label, [&] {
    if (entry_.in_place) {
      entry_.file.reset();
    } else {
      entry_.file->BeginSync();
    }
    entry_.finished = true;
  });
}

// A finished file on the disk, and closed.
void FileReplacements::PutOnDisk(Entry& entry) {
  if (entry.in_place || !entry.file) return;
  OnFile(entry.label, [&] {
    entry.file->Sync();
    entry.file->Close();
  });
  entry.file.reset();
}

// Every file is complete: once all are on the disk only the renames are left, and a failure among
// them puts back the old files that the earlier ones replaced.
void FileReplacements::Commit() {
  std::vector<Entry*> renamed;
  try {
    for (const auto& entry : entries_) PutOnDisk(*entry);
    for (const auto& entry : entries_) {
      if (entry->in_place || !entry->existed) continue;
      OnFile(entry->label, [&] {
        if (!files_.LinkBackup(entry->target, entry->directory, entry->prefix, entry->backup)) {
          CopyBackup(*entry);
        }
      });
    }
    std::set<std::string> directories;
    for (const auto& entry : entries_) {
      if (entry->in_place) continue;
      OnFile(entry->label, [&] { files_.Rename(entry->temporary, entry->target, entry->existed); });
      entry->temporary.clear();
      renamed.push_back(entry.get());
      directories.insert(entry->directory);
    }
    for (const std::string& directory : directories) {
      OnFile({directory, {}, {}}, [&] { files_.SyncDirectory(directory); });
    }
  } catch (RunError& error) {
    TellWhatStays(error, RollBack(renamed));
    throw;
  } catch (...) {
    RollBack(renamed);
    throw;
  }
  Abandon();
}

// Where the file system has no second names, the way back is a copy of the old file, complete and
// on the disk before the first rename.
void FileReplacements::CopyBackup(Entry& entry) {
  std::unique_ptr<HostReader> old = files_.OpenToCopy(entry.target);
  std::unique_ptr<HostFile> copy =
      files_.CreateTemporary(entry.directory, entry.prefix, entry.backup);
  std::vector<char> buffer(64 * 1024);
  for (std::size_t got; (got = old->Read(buffer.data(), buffer.size())) > 0;) {
    copy->Write(buffer.data(), got);
  }
  copy->CarryAttributesOf(entry.target);
  copy->Sync();
  copy->Close();
}

// Puts back the old files that the renames replaced, the last first. Returns the targets it could
// not put back: a second fault, which leaves them new.
std::vector<const FileReplacements::Entry*> FileReplacements::RollBack(
    const std::vector<Entry*>& renamed) noexcept {
  std::vector<const Entry*> left_new;
  for (auto e = renamed.rbegin(); e != renamed.rend(); ++e) {
    Entry& entry = **e;
    if (!entry.existed) {
      if (!files_.Remove(entry.target)) left_new.push_back(&entry);
      continue;
    }
    try {
      if (entry.backup.empty()) RaiseError(kPathNotFound, entry.target, "no way back");
      files_.Rename(entry.backup, entry.target, true);
      entry.backup.clear();
    } catch (const RunError&) {
      left_new.push_back(&entry);
    }
  }
  return left_new;
}

// Where the way back failed too, the one diagnostic line says which files are new and which old.
void FileReplacements::TellWhatStays(RunError& error,
                                     const std::vector<const Entry*>& left_new) const {
  if (left_new.empty()) return;
  std::string now_new, still_old;
  for (const auto& entry : entries_) {
    if (entry->in_place) continue;
    const bool is_new = std::find(left_new.begin(), left_new.end(), entry.get()) != left_new.end();
    std::string& list = is_new ? now_new : still_old;
    list += (list.empty() ? "" : ", ") + entry->label.shown;
  }
  error.set_aftermath("the old files could not all be put back: new " + now_new +
                      (still_old.empty() ? std::string() : "; old " + still_old));
}

void FileReplacements::Abandon() noexcept {
  for (const auto& entry : entries_) {
    entry->file.reset();
    if (!entry->temporary.empty()) files_.Remove(entry->temporary);
    if (!entry->backup.empty()) files_.Remove(entry->backup);
  }
  entries_.clear();
  in_place_.clear();
  locks_.clear();
  lock_failures_.clear();
  prepared_ = false;
}

}  // namespace quorlen
