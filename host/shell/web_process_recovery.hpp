#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gobject_ref.hpp"

namespace verbolt::shell {

// When the web process behind a window's view ends unexpectedly (a crash, or the system's memory
// limit), the window would show its last frame for good. This loads the start page again, where
// the learner finds the deck list with every saved answer, and says so on standard error. If it
// ends again soon after, reloading would only loop: the window shows a short message with a
// button to try once more instead.
class WebProcessRecovery {
 public:
  // Lives as long as the window; the view must be the window's child.
  static void attach(GtkWindow* window, WebKitWebView* view);

  WebProcessRecovery(GtkWindow* window, WebKitWebView* view);
  WebProcessRecovery(const WebProcessRecovery&) = delete;
  WebProcessRecovery& operator=(const WebProcessRecovery&) = delete;

 private:
  // noexcept: only a failed allocation can throw here; it ends the program instead of unwinding
  // through GLib.
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self) noexcept;
  static void on_try_again(GtkButton* button, gpointer self) noexcept;

  void show_error();
  void reload();

  GtkWindow* window_;  // owns this object
  // Kept while the error message takes its place in the window.
  GObjectRef<WebKitWebView> view_;
  gint64 last_end_ = 0;  // monotonic time of the last unexpected end, in microseconds
  // Declared last so the handlers are disconnected before anything they use goes away.
  SignalConnection terminated_;
  SignalConnection try_again_;
};

}  // namespace verbolt::shell
