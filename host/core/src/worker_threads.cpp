#include "verbolt/worker_threads.hpp"

#include <pthread.h>

#include <system_error>

namespace verbolt {

WorkerThreads::WorkerThreads(std::string thread_name) : thread_name_(std::move(thread_name)) {}

WorkerThreads::~WorkerThreads() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
}

void WorkerThreads::join_finished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();  // its job is over; only the thread's own exit is left
    it = workers_.erase(it);
  }
}

std::expected<void, std::string> WorkerThreads::start(Job&& job) {
  std::lock_guard lock(mutex_);
  join_finished();
  auto worker = workers_.emplace(workers_.end());
  try {
    worker->thread = std::thread([this, worker, job = std::move(job)]() mutable {
      pthread_setname_np(pthread_self(), thread_name_.substr(0, 15).c_str());
      // An exception would end the program from this thread.
      try {
        job();
      } catch (...) {
      }
      job = nullptr;  // what the job holds goes now, before the owner may join
      std::lock_guard done(mutex_);
      worker->done = true;
    });
  } catch (const std::system_error& error) {
    workers_.erase(worker);
    return std::unexpected(std::string("cannot start a worker thread: ") + error.what());
  }
  return {};
}

std::size_t WorkerThreads::unjoined() {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

}  // namespace verbolt
