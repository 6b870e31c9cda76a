/*
 * Connects WebKit's automation signals in two stages: the constructor listens on the web context,
 * and each session that starts receives the application's name and version plus a handler that
 * gets its views from the caller's factory.
 */
#include "automation.hpp"

#include <cstdio>
#include <exception>

namespace verbolt::shell {

AutomationSupport::AutomationSupport(WebKitWebContext* web_context, const AppContext& context,
                                     ViewFactory create_view)
    : context_(context), create_view_(std::move(create_view)) {
  connections_.emplace_back(web_context, "automation-started", G_CALLBACK(on_automation_started),
                            this);
}

void AutomationSupport::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                              gpointer data) noexcept {
  auto* self = static_cast<AutomationSupport*>(data);
  // Parts the version text lacks stay zero: "1.4" gives 1.4.0, and "dev" gives 0.0.0.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(self->context_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);

  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.product_name.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);

  // The stored connection holds a reference on the session, keeping it alive until this object is
  // destroyed.
  self->connections_.emplace_back(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* AutomationSupport::on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // A factory exception must not unwind through GLib's C frames, so it becomes a warning and a
  // null view.
  try {
    return static_cast<AutomationSupport*>(data)->create_view_();
  } catch (const std::exception& error) {
    g_warning("automation could not create a web view: %s", error.what());
    return nullptr;
  }
}

}  // namespace verbolt::shell
