// What tells this run's files from those of other runs, as the temporary names carry it.
#include <windows.h>

#include <cstdio>

#include "host/temporary_name.h"
#include "host/win32/text.h"

namespace quorlen {

std::string ThisMachine() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(name, &size);
  // FNV-1a over the UTF-8 bytes of the name. Each byte is XORed in before the multiplication,
  // which wraps modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (const char c : Utf8FromWide(std::wstring_view(name, size))) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

std::uint64_t ThisProcess() { return GetCurrentProcessId(); }

bool ProcessRuns(std::uint64_t process) {
  // The cast to DWORD below would cut a wider number down to some other process's id: 0x100000004
  // would ask about process 4.
  if (process == 0 || process > 0xFFFFFFFFu) return false;
  const HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // Access denied means that the process is there but may not be opened, so it counts as running.
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so its exit code
  // decides.
  const bool runs = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
  CloseHandle(handle);
  return runs;
}

}  // namespace quorlen
