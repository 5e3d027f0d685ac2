#ifndef QUORLEN_HOST_MADE_ASIDE_H_
#define QUORLEN_HOST_MADE_ASIDE_H_

#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "host/worker_thread.h"

namespace quorlen {

// A value made on a thread of its own while the caller goes on, or by Take() itself where the
// making is too small to be worth a thread or no thread can be had: the value is the same either
// way. Take() waits for it and raises what its making raised, on the caller's thread.
template <typename Value>
class MadeAside {
 public:
  MadeAside(bool worth_a_thread, std::function<Value()> make) : make_(std::move(make)) {
    if (!worth_a_thread) return;
    try {
      worker_.emplace([this] { MakeHere(); });
    } catch (const std::system_error&) {
      worker_.reset();
    }
  }
  MadeAside(const MadeAside&) = delete;
  MadeAside& operator=(const MadeAside&) = delete;

  Value Take() {
    if (worker_) {
      worker_.reset();  // joins it
    } else {
      MakeHere();
    }
    if (failure_) std::rethrow_exception(failure_);
    return std::move(*value_);
  }

 private:
  void MakeHere() {
    try {
      value_.emplace(make_());
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  std::function<Value()> make_;
  std::optional<Value> value_;
  std::exception_ptr failure_;
  std::optional<WorkerThread> worker_;  // last: joined before the rest goes
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_MADE_ASIDE_H_
