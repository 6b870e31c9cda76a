#pragma once

#include <expected>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace verbolt {

// The owner of the threads that run blocking commands side by side: one thread per job, the
// finished ones joined as new ones start, and every one joined by the destructor. Whoever
// destroys it first makes its jobs end (their stop flags), so the join does not wait long.
class WorkerThreads {
 public:
  using Job = std::move_only_function<void()>;

  // At most 15 characters: the kernel cuts thread names there.
  explicit WorkerThreads(std::string thread_name);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Callable from any thread. Fails only when no thread can be started; the job is then dropped
  // unrun. A job that throws is abandoned.
  std::expected<void, std::string> start(Job&& job);

  // How many threads are not joined yet; for tests.
  std::size_t unjoined();

 private:
  struct Worker {
    std::thread thread;
    bool done = false;  // under mutex_
  };
  void join_finished();  // with mutex_ held

  const std::string thread_name_;
  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace verbolt
