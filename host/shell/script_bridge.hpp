#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "verbolt/command_router.hpp"
#include "verbolt/host_message.hpp"
#include "verbolt/main_thread.hpp"
#include "verbolt/serial_worker.hpp"

namespace verbolt::shell {

// The command bridge between interface pages and the host. Each attached view gets
// window.verboltHost in the top frame of its interface pages (see bridge/page-script.js); messages
// from any other frame cannot reach the host at all.
//
// A message takes this way, and nothing on it holds the window's thread for long:
// 1. main thread: its text is copied out of JavaScript a few pieces per turn of the event loop;
// 2. a worker: the text is checked against the limits and parsed (verbolt/host_message.hpp);
// 3. main thread: the router runs the command (slow ones go on to workers of the router);
// 4. the worker: the result is turned into JSON text;
// 5. main thread: the reply is handed back to JavaScript a few pieces per turn.
// Every stage keeps the order in which messages arrived, so replies keep it too.
class ScriptBridge {
 public:
  // `handler_stand_in`: test builds keep an object where the raw handler used to be in the page,
  // so end-to-end tests can count and script host messages (see bridge/page-script.js).
  ScriptBridge(CommandRouter& router, MainThread& main_thread, bool handler_stand_in);
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;
  ~ScriptBridge();

  // Installs the bridge in the view's own user content manager; call before the first load.
  // Events of streaming commands go back only to the view, and the page, that asked.
  void attach_view(WebKitWebView* view);

 private:
  struct ViewLink;
  struct Incoming;
  struct Outgoing;
  class PendingReply;

  // noexcept: the handler turns every failure into the command's error; only a failed allocation
  // can throw, and that ends the program here instead of unwinding into WebKit.
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer link) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer link) noexcept;
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason,
                                        gpointer link) noexcept;
  static void on_view_finalized(gpointer link, GObject* view) noexcept;
  static gboolean on_idle(gpointer self) noexcept;

  void receive(ViewLink& link, JSCValue* message, WebKitScriptMessageReply* reply);
  void run_decoded(const std::weak_ptr<ViewLink>& link, std::uint64_t generation,
                   std::shared_ptr<PendingReply> reply,
                   std::expected<HostMessage, std::string> message);
  void answer(std::shared_ptr<PendingReply> reply, CommandResult result);
  void deliver_event(const std::weak_ptr<ViewLink>& link, std::uint64_t generation,
                     const std::string& channel, const Json& event);
  // Moves the copying in and out of JavaScript along for a few milliseconds, then leaves the
  // rest to an idle turn so drawing and input come first.
  void pump();
  bool step_incoming();
  bool step_outgoing();
  // Runs on the worker, or right here if it cannot be started.
  void run_off_main_thread(SerialWorker::Job job);
  void post(std::function<void()> task);

  CommandRouter& router_;
  MainThread& main_thread_;
  std::string page_script_;
  std::string world_script_;
  std::vector<std::shared_ptr<ViewLink>> views_;
  std::deque<std::unique_ptr<Incoming>> incoming_;
  std::deque<std::unique_ptr<Outgoing>> outgoing_;
  guint idle_source_ = 0;
  // Tasks posted to the main thread check this before they touch the bridge.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Declared last: its destructor finishes the queued jobs while everything above still exists.
  SerialWorker worker_{"verbolt-bridge"};
};

}  // namespace verbolt::shell
