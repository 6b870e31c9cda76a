#pragma once

#include "verbolt/main_thread.hpp"

namespace verbolt::shell {

// Posts tasks to GLib's default main context, the one the GTK event loop runs. Safe to call from
// any thread; tasks run in the order they were posted.
class GlibMainThread final : public MainThread {
 public:
  void post(std::function<void()> task) override;
};

}  // namespace verbolt::shell
