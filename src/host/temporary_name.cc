#include "host/temporary_name.h"

#include <chrono>
#include <cstdint>

#include "base/ascii.h"

namespace quorlen {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kMachineDigits = 8;
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

bool AllOf(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// SplitMix64: the letters need only differ between the names a run makes and those of the runs
// beside it, whose names an exclusive create turns away anyway.
std::uint64_t NextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

std::string TemporaryName(const std::string& prefix) {
  // Seeded by the clock, the process and where its stack lies, so that two runs started together
  // differ; the system's entropy source would cost more than every name it made.
  static std::uint64_t state = [] {
    const int here = 0;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(ThisProcess()) << 32 ^
           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here));
  }();
  static const std::string machine = ThisMachine();
  std::string name = prefix + machine + "-" + std::to_string(ThisProcess()) + "-";
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    name += kLetters[NextRandom(state) % kLetters.size()];
  }
  return name;
}

// A file system of short names (FAT without long ones) may cut a name short, and show it in
// capitals: what is left of it is one of ours all the same.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !SameIgnoringCase(name.substr(0, prefix.size()), prefix)) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (!IsDigit(c) && !IsLetter(c) && c != '-') return false;
  }
  return true;
}

// Read from the end: "-" MACHINE "-" PROCESS "-" RANDOM.
RunMark RunMarkOf(std::string_view name) {
  RunMark mark;
  if (name.size() < kRandomLetters + 1) return mark;
  std::string_view rest = name.substr(0, name.size() - kRandomLetters);
  if (!rest.ends_with('-')) return mark;
  rest.remove_suffix(1);
  const std::size_t process_start = rest.find_last_of('-') + 1;
  const std::string_view process = rest.substr(process_start);
  if (process_start == 0 || !AllOf(process, "0123456789") || process.size() > 19) return mark;
  rest = rest.substr(0, process_start - 1);
  if (rest.size() < kMachineDigits + 1) return mark;
  const std::string_view machine = rest.substr(rest.size() - kMachineDigits);
  if (!AllOf(machine, kHexDigits) || rest[rest.size() - kMachineDigits - 1] != '-') return mark;
  mark.marked = true;
  mark.machine = std::string(machine);
  for (const char digit : process) mark.process = mark.process * 10 + (digit - '0');
  return mark;
}

bool IsLeftover(std::string_view name, std::int64_t age_seconds) {
  const RunMark mark = RunMarkOf(name);
  if (age_seconds >= kDaySeconds) return true;
  // A name without its mark, of an earlier version or cut short, may be a run's still going.
  if (!mark.marked) return false;
  return mark.machine == ThisMachine() && !ProcessRuns(mark.process);
}

}  // namespace quorlen
