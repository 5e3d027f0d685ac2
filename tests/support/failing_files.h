#ifndef QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_
#define QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_

#include <string>

#include "base/run_error.h"
#include "host/forwarding_file_primitives.h"
#include "support/fake_host.h"

namespace quorlen::testing {

inline constexpr int kInjected = kDeviceIoError;

// Primitives (the real disk unless others are given) with the n-th step failing as a device fault
// would; the failed step is written down.
class FailingFiles : public ForwardingFilePrimitives {
 public:
  explicit FailingFiles(int fail_at, FilePrimitives& target = DiskFiles())
      : ForwardingFilePrimitives(target), fail_at_(fail_at) {}

  int calls() const { return calls_; }
  const std::string& failed() const { return failed_; }

 private:
  void Before(const char* step) override {
    if (++calls_ == fail_at_) {
      failed_ = step;
      RaiseError(kInjected, "injected", step);
    }
  }

  int fail_at_;
  int calls_ = 0;
  std::string failed_;
};

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_FAILING_FILES_H_
