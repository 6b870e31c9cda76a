#include "glib_main_thread.hpp"

#include <glib.h>

#include <exception>
#include <memory>

namespace verbolt::shell {
namespace {

gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  // Exceptions must not unwind through GLib's C frames.
  try {
    (*task)();
  } catch (const std::exception& error) {
    g_warning("main thread task failed: %s", error.what());
  } catch (...) {
    g_warning("main thread task failed with an unknown exception");
  }
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void GlibMainThread::post(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Default priority rather than idle priority: command replies must not wait behind redraws.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned.release(), delete_task);
}

}  // namespace verbolt::shell
