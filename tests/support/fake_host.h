#ifndef QUORLEN_TESTS_SUPPORT_FAKE_HOST_H_
#define QUORLEN_TESTS_SUPPORT_FAKE_HOST_H_

#include <map>
#include <string>

#include "host/host.h"
#include "support/memory_files.h"

namespace quorlen::testing {

// A host that writes its standard streams down and awaits keys at once. Its files are in memory
// unless others are given.
class FakeHost : public Host {
 public:
  FakeHost() : files_(&memory_) {}
  explicit FakeHost(FilePrimitives& files) : files_(&files) {}

  FilePrimitives& Files() override { return *files_; }
  TerminalInfo StandardOutput() override { return output; }
  bool KeyboardIsConsole() override { return keyboard_is_console; }
  bool WriteStandardOutput(const char* data, std::size_t size) override {
    out.append(data, size);
    return true;
  }
  void WriteStandardError(std::string_view text) override {
    err.append(text);
    order += "d";
  }
  int ProcessorsAvailable() override { return 1; }
  std::string Environment(const char* name) override { return environment[name]; }
  void SilenceKeyboard() override {}
  void RestoreKeyboard() override {}
  void AwaitKey() override { order += "k"; }
  void CatchInterrupts() override {}
  [[noreturn]] void EndByInterrupt(InterruptKind) override { throw Ended{}; }

  struct Ended {};

  MemoryFiles memory_;
  TerminalInfo output;
  bool keyboard_is_console = false;
  std::map<std::string, std::string> environment;
  std::string out;
  std::string err;
  std::string order;  // "d" for each diagnostic written, "k" for each key awaited

 private:
  FilePrimitives* files_;
};

// The disk of this platform, for the tests where it is the point.
inline FilePrimitives& DiskFiles() {
  static const std::unique_ptr<Host> host = MakeHost();
  return host->Files();
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_FAKE_HOST_H_
