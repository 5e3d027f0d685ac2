#include "host/worker_thread.h"

#include <thread>

namespace quorlen {

// Windows reserves a thread's stack without committing it, and no limit of address space applies:
// the standard thread serves.
struct WorkerThread::Handle {
  std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> work)
    : handle_(std::make_unique<Handle>(Handle{std::thread(std::move(work))})) {}

WorkerThread::~WorkerThread() {
  if (handle_) handle_->thread.join();
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&&) noexcept = default;

}  // namespace quorlen
