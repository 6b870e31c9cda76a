#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "verbolt/main_thread.hpp"

namespace verbolt::testing {

// Queues posted tasks so the test decides when the "main thread" runs them, and knows whether
// one is running.
class QueuedMainThread : public MainThread {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }
  // Waits for a task if none is queued.
  void run_next() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return !tasks_.empty(); });
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    running = true;
    task();
    running = false;
  }
  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // Only the thread that calls run_next reads it.
  bool running = false;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace verbolt::testing
