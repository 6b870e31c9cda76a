#pragma once

// WebDriver support, compiled only into test builds.

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "gobject_ref.hpp"
#include "verbolt/app_context.hpp"

namespace verbolt::shell {

class AutomationSupport {
 public:
  // Makes a shown window with a view "controlled by automation" and returns the view.
  using ViewFactory = std::function<WebKitWebView*()>;

  AutomationSupport(WebKitWebContext* web_context, const AppContext& context,
                    ViewFactory create_view);
  AutomationSupport(const AutomationSupport&) = delete;
  AutomationSupport& operator=(const AutomationSupport&) = delete;

 private:
  // noexcept: only a failed allocation can throw here; it ends the program instead of unwinding
  // through GLib.
  static void on_automation_started(WebKitWebContext* web_context, WebKitAutomationSession* session,
                                    gpointer self) noexcept;
  static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);

  const AppContext& context_;
  ViewFactory create_view_;
  // Declared last so the handlers are disconnected before anything they use goes away.
  std::vector<SignalConnection> connections_;
};

}  // namespace verbolt::shell
