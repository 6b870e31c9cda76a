#include "verbolt/worker_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace verbolt {
namespace {

TEST(WorkerThreads, RunsJobsSideBySideAndJoinsThemAll) {
  std::atomic<int> finished = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    WorkerThreads workers("test-worker");
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(workers
                      .start([&finished, released] {
                        released.wait();  // all three wait at once: none queues behind another
                        ++finished;
                      })
                      .has_value());
    }
    EXPECT_EQ(workers.unjoined(), 3u);
    release.set_value();
  }  // the destructor joins every thread
  EXPECT_EQ(finished, 3);
}

TEST(WorkerThreads, FinishedThreadsAreJoinedWhenTheNextStarts) {
  WorkerThreads workers("test-worker");
  std::promise<void> done;
  ASSERT_TRUE(workers.start([&done] { done.set_value(); }).has_value());
  done.get_future().wait();
  // The first thread marks itself done just after its job; wait for that, not for a time.
  while (true) {
    std::promise<void> second;
    ASSERT_TRUE(workers.start([&second] { second.set_value(); }).has_value());
    second.get_future().wait();
    if (workers.unjoined() <= 2) break;
  }
  EXPECT_LE(workers.unjoined(), 2u);
}

TEST(WorkerThreads, AThrowingJobEndsOnlyItself) {
  std::atomic<bool> ran = false;
  {
    WorkerThreads workers("test-worker");
    ASSERT_TRUE(workers.start([] { throw std::runtime_error("job failed"); }).has_value());
    ASSERT_TRUE(workers.start([&ran] { ran = true; }).has_value());
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace verbolt
