#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace verbolt {

// One thread that runs jobs strictly in the order they were pushed. The thread starts with the
// first job; the destructor lets it finish what is queued, then joins it.
class SerialWorker {
 public:
  using Job = std::move_only_function<void()>;

  // At most 15 characters: the kernel cuts thread names there.
  explicit SerialWorker(std::string thread_name);
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Callable from any thread. Fails only when the thread cannot be started: the job is then left
  // with the caller (to run some other way) and a later push tries again. A job that throws is
  // abandoned; the next one still runs.
  std::expected<void, std::string> push(Job&& job);

 private:
  void run();

  std::string thread_name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace verbolt
