#include "host/worker_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <system_error>

namespace quorlen {

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;

void* RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

// The stack is the thread's own mapping, with a guard page below it, and goes when the thread is
// joined: the C library keeps the stacks it makes itself for later threads, taking address space
// that a scan in one pass may need once these threads have given up.
struct WorkerThread::Handle {
  std::function<void()> work;
  pthread_t thread{};
  void* mapping = MAP_FAILED;
  std::size_t mapped = 0;

  ~Handle() {
    if (mapping != MAP_FAILED) munmap(mapping, mapped);
  }
};

WorkerThread::WorkerThread(std::function<void()> work) : handle_(std::make_unique<Handle>()) {
  handle_->work = std::move(work);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  handle_->mapped = kStackBytes + page;
  handle_->mapping = mmap(nullptr, handle_->mapped, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (handle_->mapping == MAP_FAILED) throw std::system_error(errno, std::generic_category());
  mprotect(handle_->mapping, page, PROT_NONE);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, static_cast<char*>(handle_->mapping) + page, kStackBytes);
  const int error = pthread_create(&handle_->thread, &attributes, RunWork, &handle_->work);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
}

WorkerThread::~WorkerThread() {
  if (handle_) pthread_join(handle_->thread, nullptr);
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&&) noexcept = default;

}  // namespace quorlen
