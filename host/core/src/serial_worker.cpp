#include "verbolt/serial_worker.hpp"

#include <pthread.h>

#include <system_error>

namespace verbolt {

SerialWorker::SerialWorker(std::string thread_name) : thread_name_(std::move(thread_name)) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::expected<void, std::string> SerialWorker::push(Job&& job) {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      return std::unexpected(std::string("cannot start a worker thread: ") + error.what());
    }
  }
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return {};
}

void SerialWorker::run() {
  pthread_setname_np(pthread_self(), thread_name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to do
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // An exception would end the program from this thread.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;  // what the job holds goes now, not under the lock
    lock.lock();
  }
}

}  // namespace verbolt
