#pragma once

#include <webkit/webkit.h>

#include <vector>

#include "gobject_ref.hpp"
#include "verbolt/command_router.hpp"

namespace verbolt::shell {

// The command bridge between interface pages and the host: injects window.verboltHost into every
// page of the content manager, hands each message to the router and answers it asynchronously.
class ScriptBridge {
 public:
  ScriptBridge(WebKitUserContentManager* manager, CommandRouter& router);
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;
  ~ScriptBridge();

  // A view that shows interface pages; streamed events are delivered to every attached view.
  void attach_view(WebKitWebView* view);

 private:
  // noexcept: handle_message turns every failure into the command's error; only a failed
  // allocation before it can answer can throw, and that ends the program here instead.
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self) noexcept;
  static void on_view_finalized(gpointer self, GObject* view);

  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void deliver_event(const Json& channel, const Json& event);

  GObjectRef<WebKitUserContentManager> manager_;
  CommandRouter& router_;
  SignalConnection message_signal_;
  std::vector<WebKitWebView*> views_;  // weak: removed when a view is finalized
};

}  // namespace verbolt::shell
