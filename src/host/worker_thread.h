#ifndef QUORLEN_HOST_WORKER_THREAD_H_
#define QUORLEN_HOST_WORKER_THREAD_H_

#include <functional>
#include <memory>

namespace quorlen {

// A thread that does one piece of work and is joined when it goes. Its stack is small: the work
// keeps its data on the heap, and under a limit of address space (ulimit -v) the system's default
// stacks of eight threads would take more than the scan itself, and stay taken after their
// threads end. Throws std::system_error where no thread can be had, as std::thread does.
class WorkerThread {
 public:
  explicit WorkerThread(std::function<void()> work);
  ~WorkerThread();
  WorkerThread(WorkerThread&&) noexcept;
  WorkerThread& operator=(WorkerThread&&) noexcept;

  struct Handle;

 private:
  std::unique_ptr<Handle> handle_;
};

}  // namespace quorlen

#endif  // QUORLEN_HOST_WORKER_THREAD_H_
