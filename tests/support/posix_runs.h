#ifndef QUORLEN_TESTS_SUPPORT_POSIX_RUNS_H_
#define QUORLEN_TESTS_SUPPORT_POSIX_RUNS_H_

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace quorlen::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Why the run cannot be watched or made to fail through strace here, or nothing where it can.
inline std::string WhyNoStrace() {
  if (kAddressSanitizer) return "the leak checker does not run under strace";
  if (Emulated()) return "strace would trace the emulator's calls";
  if (access("/usr/bin/strace", X_OK) != 0) return "strace is not installed";
  return {};
}

// The run under strace, with its arguments (a fault to inject, say), its trace going nowhere.
inline RunSetting UnderStrace(std::initializer_list<std::string> arguments) {
  RunSetting traced;
  traced.wrapper = {"/usr/bin/strace", "-f", "-o", "/dev/null"};
  traced.wrapper.insert(traced.wrapper.end(), arguments);
  return traced;
}

// The run under strace with each rule given (`inject=...`, `trace=...`), its trace going nowhere.
inline RunSetting UnderStraceRules(std::initializer_list<std::string> rules) {
  RunSetting traced = UnderStrace({});
  for (const std::string& rule : rules) traced.wrapper.insert(traced.wrapper.end(), {"-e", rule});
  return traced;
}

// Whether strace itself could not trace the run (a container may forbid it): the test is skipped.
inline bool StraceFailed(const BinaryRun& run) {
  return run.err.find("strace:") != std::string::npos;
}

// Why another user cannot run the program in `directory`, or nothing where one can.
inline std::string WhyNoOtherUser(const std::filesystem::path& directory) {
  if (geteuid() != 0) return "running as another user needs root";
  for (std::filesystem::path up = directory; up != up.parent_path(); up = up.parent_path()) {
    struct stat st;
    if (stat(up.parent_path().c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      return up.parent_path().string() + " cannot be entered by another user";
    }
  }
  return {};
}

// Makes this process another user's: its own group numbered as the user, and a member of `group`
// besides (and of no other); false where it cannot.
inline bool BecomeUser(uid_t user, gid_t group) {
  const gid_t groups[] = {group};
  return setgroups(1, groups) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

// The run as another user, in a group too. That user reaches `directory`, but perhaps not the tree
// the binary was built in: it runs a copy in the folder bin there.
inline RunSetting AsOtherUser(const std::filesystem::path& directory, uid_t user, gid_t group) {
  RunSetting other;
  other.binary = directory / "bin/quorlen";
  std::filesystem::create_directories(directory / "bin");
  std::filesystem::copy_file(QUORLEN_BINARY, other.binary,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(other.binary, std::filesystem::perms(0755));
  other.in_child = [user, group] {
    if (!BecomeUser(user, group)) _exit(126);
  };
  return other;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_POSIX_RUNS_H_
