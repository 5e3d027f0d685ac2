#ifndef QUORLEN_DRIVER_BACKGROUND_OUTPUT_H_
#define QUORLEN_DRIVER_BACKGROUND_OUTPUT_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "host/host.h"

namespace quorlen {

// A host whose standard output is written by a thread of its own, in order, while the run goes
// on: redirected, the screen comes to about 32 bytes a log line, and the scan need not wait while
// the system copies them into a file. Whatever else reaches the outside (standard error, a key
// awaited, the end of the process) first waits for the output before it, so that nothing is seen
// out of its order. Every other call goes to the host it wraps.
class BackgroundOutputHost : public Host {
 public:
  explicit BackgroundOutputHost(Host& host);
  ~BackgroundOutputHost() override;

  bool WriteStandardOutput(const char* data, std::size_t size) override;
  void WriteStandardError(std::string_view text) override;
  void AwaitKey() override;
  [[noreturn]] void EndByInterrupt(InterruptKind kind) override;

  FilePrimitives& Files() override { return host_.Files(); }
  TerminalInfo StandardOutput() override { return host_.StandardOutput(); }
  bool KeyboardIsConsole() override { return host_.KeyboardIsConsole(); }
  int ProcessorsAvailable() override { return host_.ProcessorsAvailable(); }
  std::string Environment(const char* name) override { return host_.Environment(name); }
  void SilenceKeyboard() override { host_.SilenceKeyboard(); }
  void RestoreKeyboard() override { host_.RestoreKeyboard(); }
  void CatchInterrupts() override { host_.CatchInterrupts(); }

  // Returns once everything handed over is written.
  void Drain();

 private:
  void WriteInTurn();

  Host& host_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  bool writing_ = false;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_BACKGROUND_OUTPUT_H_
