#include "driver/background_output.h"

#include <cstdlib>

namespace quorlen {

namespace {

// Pieces handed over and not yet written: enough for the writer to keep busy, few enough that
// memory stays small.
constexpr std::size_t kMostWaiting = 2;

}  // namespace

BackgroundOutputHost::BackgroundOutputHost(Host& host)
    : host_(host), writer_([this] { WriteInTurn(); }) {}

BackgroundOutputHost::~BackgroundOutputHost() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

// A standard output that went away is not the run's failure: what the writer could not write
// is not told back.
bool BackgroundOutputHost::WriteStandardOutput(const char* data, std::size_t size) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.emplace_back(data, size);
  lock.unlock();
  changed_.notify_all();
  return true;
}

void BackgroundOutputHost::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void BackgroundOutputHost::WriteStandardError(std::string_view text) {
  Drain();
  host_.WriteStandardError(text);
}

void BackgroundOutputHost::AwaitKey() {
  Drain();
  host_.AwaitKey();
}

void BackgroundOutputHost::EndByInterrupt(InterruptKind kind) {
  Drain();
  host_.EndByInterrupt(kind);
  std::abort();  // the host's end does not return
}

void BackgroundOutputHost::WriteInTurn() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
    if (waiting_.empty()) return;
    std::string piece = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    lock.unlock();
    changed_.notify_all();
    host_.WriteStandardOutput(piece.data(), piece.size());
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace quorlen
