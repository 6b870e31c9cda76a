#pragma once

#include <functional>

namespace verbolt {

// Implemented by the window shell: runs a task on the thread of the event loop.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace verbolt
