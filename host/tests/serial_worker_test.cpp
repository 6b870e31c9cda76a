/*
 * Checks that a worker runs its jobs one by one in the order pushed, on its own thread, and
 * survives a job that throws. Each test closes the worker's scope before reading results, since
 * the destructor waits for the queued jobs.
 */
#include "verbolt/serial_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace verbolt {
namespace {

TEST(SerialWorker, RunsJobsInOrderOffTheCallingThreadAndFinishesThemBeforeItGoes) {
  std::vector<int> order;
  std::atomic<bool> other_thread = true;
  const auto caller = std::this_thread::get_id();
  {
    SerialWorker worker("verbolt-test");
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(worker
                      .push([&, i] {
                        // One job on the calling thread is enough to clear the flag, and nothing
                        // sets it again.
                        if (std::this_thread::get_id() == caller) other_thread = false;
                        order.push_back(i);
                      })
                      .has_value());
    }
  }
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(other_thread);
}

TEST(SerialWorker, AJobThatThrowsDoesNotStopTheNext) {
  bool ran = false;
  {
    SerialWorker worker("verbolt-test");
    ASSERT_TRUE(worker.push([] { throw std::runtime_error("job failed"); }).has_value());
    // Move-only captures are fine.
    ASSERT_TRUE(
        worker.push([&ran, owned = std::make_unique<int>(1)] { ran = *owned == 1; }).has_value());
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace verbolt
