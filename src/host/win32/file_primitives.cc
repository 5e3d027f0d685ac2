// Win32 realisation of the host file system. Paths arrive as code-page-437 bytes, as a DOS
// program wrote them; host paths are UTF-8 from Resolve on, and every call takes them as UTF-16,
// in the long form that has no length limit.
#include "host/win32/file_primitives.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/interrupt.h"
#include "host/temporary_name.h"
#include "host/win32/text.h"

namespace quorlen {

namespace {

// What a Win32 error means as a run-time error; `for_writing` decides the ones that depend on it.
int RunErrorOf(DWORD error, bool for_writing) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      // A missing file means different things by direction: a read reports the file as not found,
      // while a write reports the path.
      return for_writing ? kPathNotFound : kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_DIRECTORY:
      return kPathFileAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_USER_MAPPED_FILE:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
      return kBadFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_NOT_READY:
      return kDiskNotReady;
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
      return kDiskMediaError;
    case ERROR_WRITE_FAULT:
      return kDeviceFault;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return kDeviceIoError;
    default:
      // An unlisted code still has to become some run-time error, so it takes one fixed number for
      // each direction. The system's own message goes out with it through RaiseWin32Error, which
      // keeps the real cause visible.
      return for_writing ? kTooManyFiles : kFileNotFound;
  }
}

// The default argument is evaluated at each call, so it reads the error of the last system call
// made before the raise. A caller that does other work between the failure and the raise has to
// save the code first and pass it in.
[[noreturn]] void RaiseWin32Error(const std::string& subject, bool for_writing,
                                  DWORD error = GetLastError()) {
  RaiseError(RunErrorOf(error, for_writing), subject, SystemMessage(error));
}

// The long form of a path: full, with backslashes, and marked so that no length limit applies.
// Devices such as NUL keep their own form.
std::wstring LongPath(const std::string& utf8) {
  const std::wstring path = WideFromUtf8(utf8);
  // Asked with no buffer, the call returns the length including the closing null; asked with one,
  // it returns the length without it. For C:\a that is 5, then 4, and the resize below drops the
  // spare character.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // A path the system cannot expand is handed on unchanged, so that the call it was meant for
  // reports the error.
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(size);
  // These forms are already final. FinalPath returns paths that begin with \\?\, and a second
  // prefix would spoil them.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  // A network path loses its two leading backslashes before the prefix goes on: \\server\share\f
  // becomes \\?\UNC\server\share\f.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  // Windows does not tidy a path marked like this: slashes, dots and relative parts would be taken
  // literally. That is why the path is made full first.
  return L"\\\\?\\" + full;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  const char last = directory.back();
  return (last == '\\' || last == '/') ? directory + name : directory + "\\" + name;
}

// How long ago a file was made or last written, as a directory listing tells.
std::int64_t AgeSeconds(const WIN32_FIND_DATAW& found) {
  const auto ticks = [](const FILETIME& time) {
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32
    // places.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                     time.dwLowDateTime);
  };
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // A copied file can keep a write time much older than its creation, so the later of the two
  // counts. The age comes out negative if that time lies ahead of the clock.
  const std::int64_t latest = std::max(ticks(found.ftCreationTime), ticks(found.ftLastWriteTime));
  return (ticks(now) - latest) / 10000000;  // FILETIME counts tenths of a microsecond
}

// False also covers a path whose attributes cannot be read, so it does not prove that something
// other than a directory is there.
bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Owns the handle it is given and keeps the path only to name the file in errors. Read goes on
// from the handle's position; ReadAt brings its own offset but, on a handle opened for synchronous
// use, moves that position too, so a Read after it goes on from there.
class Win32Reader : public HostReader {
 public:
  Win32Reader(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32Reader() override { CloseHandle(handle_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    // ReadFile counts in 32 bits. Without the cap a request for exactly 4 GiB would be cut to zero
    // and look like the end of the file. A caller may therefore get less than it asked for and has
    // to go on until it gets 0.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_, buffer, wanted, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed its end reports a broken pipe; for the reader that is the
      // ordinary end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      RaiseWin32Error(path_, false, error);
    }
    return got;
  }

  std::int64_t SizeForReadingAt() override {
    LARGE_INTEGER size;
    // Pipes and consoles have no size and no offsets, so -1 tells the caller that ReadAt does not
    // apply.
    if (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileSizeEx(handle_, &size)) return -1;
    return size.QuadPart;
  }

  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset) override {
    OVERLAPPED at{};
    // The offset travels as two 32-bit halves: 5 GiB, or 5368709120, becomes a high half of 1 and
    // a low half of 1073741824.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_, buffer, wanted, &got, &at)) {
      const DWORD error = GetLastError();
      // With an explicit offset, a read that starts at or past the end fails with this code
      // instead of succeeding with no bytes; both come back as 0.
      if (error == ERROR_HANDLE_EOF) return 0;
      RaiseWin32Error(path_, false, error);
    }
    return got;
  }

 private:
  HANDLE handle_;
  std::string path_;
};

// Attributes outside this mask, read-only among them, are not carried to the new file.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Owns its handle; INVALID_HANDLE_VALUE marks one that Close has already given up. The destructor
// closes silently, so a caller that must know whether closing worked has to call Close itself.
class Win32File : public HostFile {
 public:
  Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  void Write(const char* data, std::size_t size) override {
    // One call may take only part of the data, so the loop goes on from where it stopped. At most
    // 1 GiB goes out at a time: 2.5 GiB needs at least three calls.
    while (size > 0) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      if (!WriteFile(handle_, data, chunk, &put, nullptr)) RaiseWin32Error(path_, true);
      // A call that succeeds without taking a byte would keep this loop running forever. It leaves
      // no error code of its own, so disk full is passed explicitly.
      if (put == 0) RaiseWin32Error(path_, true, ERROR_DISK_FULL);
      data += put;
      size -= put;
    }
  }

  void Sync() override {
    // A console handle cannot be flushed and answers with this code; there is nothing to bring to
    // a disk, so it is no error.
    if (!FlushFileBuffers(handle_) && GetLastError() != ERROR_INVALID_HANDLE) {
      RaiseWin32Error(path_, true);
    }
  }

  void Close() override {
    const HANDLE handle = handle_;
    // Given up before the close is tried, so that the destructor does not close the handle again
    // when a failure is raised below.
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) RaiseWin32Error(path_, true);
  }

  // The old file's attributes (hidden, system, archive) go to the new one; its permissions come
  // from the directory, as for any new file there.
  void CarryAttributesOf(const std::string& replaced) override {
    // An empty name means that no old file is being replaced, so there is nothing to carry.
    if (replaced.empty()) return;
    const DWORD attributes = GetFileAttributesW(LongPath(replaced).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) RaiseWin32Error(replaced, true);
    // Zeroed because a time of zero tells the system to leave that time as it is.
    FILE_BASIC_INFO info{};
    // Attributes of zero would also mean no change, so an empty result is written as NORMAL.
    // Hidden and read-only (0x3) gives hidden (0x2); read-only alone (0x1) gives NORMAL (0x80).
    info.FileAttributes =
        (attributes & kKeptAttributes) ? (attributes & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &info, sizeof info)) {
      RaiseWin32Error(path_, true);
    }
    CarrySecurity(replaced);
  }

 private:
  // Who may read the old file may read the new one: its access list goes with it. A volume that
  // keeps none (FAT) has nothing to carry.
  void CarrySecurity(const std::string& replaced) {
    const std::wstring old = LongPath(replaced);
    DWORD size = 0;
    // The first call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, leaving
    // the needed size in size.
    if (!GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;
      if (error != ERROR_INSUFFICIENT_BUFFER) RaiseWin32Error(replaced, true, error);
    }
    std::vector<char> descriptor(size);
    if (!GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
      RaiseWin32Error(replaced, true);
    }
    // Set by path because a handle opened with GENERIC_WRITE has no right to change the access
    // list. The file must still bear the name in path_, so this has to come before any rename.
    if (!SetFileSecurityW(LongPath(path_).c_str(), DACL_SECURITY_INFORMATION, descriptor.data())) {
      const DWORD error = GetLastError();
      if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;
      RaiseWin32Error(path_, true, error);
    }
  }

  HANDLE handle_;
  std::string path_;
};

// The lock of a directory is a hidden file that only one run at a time can hold open, and that
// goes when its holder closes it or ends. Only who may write the directory may open it so.
class Win32Lock : public DirectoryLock {
 public:
  explicit Win32Lock(HANDLE handle) : handle_(handle) {}
  ~Win32Lock() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// The lock file just opened, to be deleted when it is closed; a link in its place is refused.
std::unique_ptr<DirectoryLock> HeldLock(HANDLE handle, const std::string& path) {
  auto lock = std::make_unique<Win32Lock>(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) RaiseWin32Error(path, true);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    RaiseError(kPathFileAccessError, path, "the directory's lock " + path + " is a symbolic link",
               "remove it");
  }
  FILE_DISPOSITION_INFO deleted{TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &deleted, sizeof deleted)) {
    RaiseWin32Error(path, true);
  }
  return lock;
}

// A directory where the lock would be is no run to wait for.
void RefuseSquattedLock(const std::wstring& lock, const std::string& path) {
  const DWORD attributes = GetFileAttributesW(lock.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    RaiseError(kPathFileAccessError, path,
               "the directory's lock " + path + " is not a plain file but a directory",
               "remove it");
  }
}

// What tells an open file or directory from every other: its volume and its number there.
std::string HandleIdentity(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) RaiseWin32Error(path, true);
  // The colons keep the numbers apart: without them 1 and 23 would read the same as 12 and 3. A
  // volume may give the number of a deleted file to a new one, so an identity holds only while the
  // file exists.
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
         ":" + std::to_string(info.nFileIndexLow);
}

// A handle that only looks at a file or directory, closed however its holder's scope is left.
class LookingHandle {
 public:
  // Asking for no access at all lets this open files that others hold or that the run may not
  // read. FILE_FLAG_BACKUP_SEMANTICS is what allows a directory to be opened, and links are
  // followed. Failure is not raised; callers ask open().
  explicit LookingHandle(const std::string& path)
      : handle_(CreateFileW(LongPath(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~LookingHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle twice.
  LookingHandle(const LookingHandle&) = delete;
  LookingHandle& operator=(const LookingHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The path the system itself has for an open file or directory.
std::string FinalPath(HANDLE handle) {
  std::vector<wchar_t> final_path(32768);
  const DWORD size = GetFinalPathNameByHandleW(
      handle, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
  // A result as large as the buffer is the size that would have been needed, not a path. Both
  // failures give an empty string, which callers take as path unknown.
  if (size == 0 || size >= final_path.size()) return {};
  return Utf8FromWide(std::wstring_view(final_path.data(), size));
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = UpperCase(c);
  return text;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32FilePrimitives : public FilePrimitives {
 public:
  // The host's names are its own, capitals and small letters alike; only the code page changes.
  std::string Resolve(const std::string& path) override {
    return Utf8FromWide(WideFromCodePage437(path));
  }

  // Only the not-found errors mean that nothing is there; any other is the run's error.
  bool Exists(const std::string& path) override {
    if (path.empty()) return false;
    // Takes the program's own bytes and resolves them here, unlike the calls below, which expect a
    // path that has been through Resolve. A resolved path passed in would be converted twice.
    if (GetFileAttributesW(LongPath(Resolve(path)).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
        error == ERROR_INVALID_DRIVE) {
      return false;
    }
    RaiseWin32Error(path, false, error);
  }

  // Windows replaces what a name holds only with a reparse point, which the run never follows
  // for a copy of a file it replaces: the name's own file.
  std::unique_ptr<HostReader> OpenToCopy(const std::string& path) override {
    return OpenForReading(path);
  }

  std::unique_ptr<HostReader> OpenForReading(const std::string& path) override {
    // A BBS that holds its log open for writing must not keep the run from reading it.
    const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Saved at once, because IsDirectory makes a system call that can overwrite it.
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND && !IsDirectory(DirectoryOf(path))) {
        RaiseError(kPathNotFound, path, SystemMessage(ERROR_PATH_NOT_FOUND));
      }
      RaiseWin32Error(path, false, error);
    }
    return std::make_unique<Win32Reader>(handle, path);
  }

  Target Inspect(const std::string& path) override {
    const std::wstring wide = LongPath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    // A look that fails must never be taken for a file that is not there: a second look, by
    // another call, must agree.
    if (error == ERROR_FILE_NOT_FOUND && LookingHandle(path).open()) {
      attributes = GetFileAttributesW(wide.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        RaiseLookFailed(path);
      }
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (error == ERROR_FILE_NOT_FOUND && IsDirectory(DirectoryOf(path))) {
        return {path, Kind::kMissing};
      }
      RaiseWin32Error(path, true, error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {path, Kind::kDirectory};
    // Opened only to be looked at: a device is written where it is, and a link replaces the file
    // it points to.
    const LookingHandle handle(path);
    if (!handle.open()) return {path, Kind::kRegular};
    Target target{path,
                  GetFileType(handle.get()) == FILE_TYPE_DISK ? Kind::kRegular : Kind::kOther};
    if (target.kind == Kind::kRegular) {
      if (const std::string final_path = FinalPath(handle.get()); !final_path.empty()) {
        target.path = final_path;
      }
    }
    return target;
  }

  // Gives two keys for telling whether two paths mean the same file. The file key also matches
  // across hard links; the name key, the directory's final path plus the name in capitals, works
  // for a file not yet made. Directories and devices get neither, and a key that cannot be found
  // stays empty.
  FileIdentity Identify(const std::string& path) override {
    const Target target = Inspect(path);
    FileIdentity identity;
    if (target.kind != Kind::kRegular && target.kind != Kind::kMissing) return identity;
    if (target.kind == Kind::kRegular) {
      const LookingHandle file(target.path);
      if (file.open()) identity.file = HandleIdentity(file.get(), target.path);
    }
    // Starts from the inspected path, so for a link this is the directory of the file it points
    // to.
    const LookingHandle directory(DirectoryOf(target.path));
    if (directory.open()) {
      const std::string where = FinalPath(directory.get());
      if (!where.empty()) identity.name = UpperCased(Join(where, NameOf(target.path)));
    }
    return identity;
  }

  void CheckWritable(const std::string& path, std::chrono::milliseconds patience) override {
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      RaiseError(kPathFileAccessError, path, SystemMessage(ERROR_ACCESS_DENIED),
                 "it is read-only: clear its read-only attribute (attrib -r) to let quorlen "
                 "replace it");
    }
    // A program that holds the file open without letting others delete it (a spreadsheet, say)
    // keeps it from being replaced: it is waited for as a lock is, then named.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const HANDLE handle = CreateFileW(LongPath(path).c_str(), DELETE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return;
      }
      if (GetLastError() != ERROR_SHARING_VIOLATION) return;  // the replace itself will say
      if (std::chrono::steady_clock::now() >= deadline) {
        RaiseError(kPermissionDenied, path, "another program has it open",
                   "close it there, then run quorlen again");
      }
      CheckForInterrupt();
      Sleep(100);
    }
  }

  std::unique_ptr<HostFile> OpenInPlace(const std::string& path) override {
    // OPEN_EXISTING neither creates nor shortens: writing starts at the first byte, and old
    // content beyond what is written stays.
    const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseWin32Error(path, true);
    return std::make_unique<Win32File>(handle, path);
  }

  std::string DirectoryIdentity(const std::string& directory) override {
    const LookingHandle handle(directory);
    if (!handle.open()) RaiseWin32Error(directory, true);
    return HandleIdentity(handle.get(), directory);
  }

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& directory,
                                               std::chrono::milliseconds patience) override {
    const std::string path = Join(directory, ".quorlen-lock");
    const std::wstring lock = LongPath(path);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      // The link itself is opened, never what it leads to: the lock is deleted when it is let go.
      const HANDLE handle =
          CreateFileW(lock.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return HeldLock(handle, path);
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) RefuseSquattedLock(lock, path);
      if (error != ERROR_SHARING_VIOLATION) RaiseWin32Error(path, true, error);
      if (std::chrono::steady_clock::now() >= deadline) {
        RaiseLockHeldTooLong(path, directory, patience);
      }
      CheckForInterrupt();
      Sleep(20);
    }
  }

  std::unique_ptr<HostFile> CreateTemporary(const std::string& directory, const std::string& prefix,
                                            std::string& path) override {
    for (;;) {
      path = Join(directory, TemporaryName(prefix));
      // CREATE_NEW checks the name and takes it in one step, so two runs cannot both get it; a
      // name already in use leads to another round with a new one. Until the file is closed,
      // others may read it but not write or delete it.
      const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return std::make_unique<Win32File>(handle, path);
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        // Emptied so that the caller is not left with the name of a file that was never made.
        path.clear();
        RaiseWin32Error(directory, true, error);
      }
    }
  }

  bool LinkBackup(const std::string& path, const std::string& directory, const std::string& prefix,
                  std::string& backup) override {
    for (;;) {
      backup = Join(directory, TemporaryName(prefix));
      // A hard link is a second name for the same data, so nothing is copied, and the old content
      // stays reachable under it after the first name is replaced.
      if (CreateHardLinkW(LongPath(backup).c_str(), LongPath(path).c_str(), nullptr)) return true;
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
      backup.clear();
      // These codes mean that a link cannot be made here, not that the file is at fault. The
      // caller gets false and an empty name and has to keep the old content another way.
      if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
          error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS ||
          error == ERROR_CALL_NOT_IMPLEMENTED) {
        return false;
      }
      RaiseWin32Error(path, true, error);
    }
  }

  void Rename(const std::string& from, const std::string& to, bool replacing) override {
    const DWORD replace = replacing ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(),
                     replace | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        RaiseFileAppeared(to);
      }
      RaiseWin32Error(to, true, error);
    }
  }

  // A rename with write-through is on the disk when it returns.
  void SyncDirectory(const std::string&) override {}

  bool Remove(const std::string& path) noexcept override {
    try {
      // A file that is already gone counts as removed. Building the path can throw, and the catch
      // turns that into false, since this function must not throw.
      return DeleteFileW(LongPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    } catch (...) {
      return false;
    }
  }

  void RemoveLeftovers(const std::string& directory, const std::string& prefix) noexcept override {
    try {
      WIN32_FIND_DATAW found;
      const HANDLE search = FindFirstFileW(LongPath(Join(directory, prefix + "*")).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) return;
      do {
        const std::string name = Utf8FromWide(found.cFileName);
        // The search pattern only narrows the listing, and Windows may also match it against short
        // 8.3 names. The name itself is therefore tested again, and then whether its run is over.
        if (IsTemporaryName(name, prefix) && IsLeftover(name, AgeSeconds(found))) {
          // The result is ignored: a leftover that cannot be deleted now stays for a later call.
          Remove(Join(directory, name));
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    } catch (...) {
    }
  }
};

}  // namespace

std::unique_ptr<FilePrimitives> MakeWin32FilePrimitives() {
  return std::make_unique<Win32FilePrimitives>();
}

}  // namespace quorlen
