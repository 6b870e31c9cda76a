#include "script_bridge.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "bridge_script.hpp"

namespace verbolt::shell {
namespace {

constexpr const char* kHandlerName = "verbolt";
// The bridge exists only in the interface's own pages, never in anything else the view shows.
constexpr const char* kInterfacePages[] = {"verbolt://localhost/*", nullptr};

struct ScriptMessageReplyTraits {
  static void ref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_ref(reply); }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};
using ScriptMessageReplyRef = Ref<WebKitScriptMessageReply, ScriptMessageReplyTraits>;

std::string to_json_text(const Json& value) {
  // Text that is not valid UTF-8 is replaced rather than thrown on.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Holds the WebKit reply (and the JavaScript context its value is made in) until the command
// answers, which may be long after the signal handler returned.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(ScriptMessageReplyRef::retain(reply)),
        context_(GObjectRef<JSCContext>::retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // A promise that is never settled would hang its caller for good.
    if (!answered_) send(std::unexpected(std::string("the host dropped the command")));
  }

  void send(const CommandResult& result) {
    if (answered_) return;
    answered_ = true;
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_.get(), result.error().c_str());
      return;
    }
    auto value = GObjectRef<JSCValue>::adopt(
        jsc_value_new_from_json(context_.get(), to_json_text(*result).c_str()));
    if (!value) {
      webkit_script_message_reply_return_error_message(reply_.get(),
                                                       "the host's answer is not valid JSON");
      return;
    }
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  ScriptMessageReplyRef reply_;
  GObjectRef<JSCContext> context_;
  bool answered_ = false;
};

// WebKit and JavaScriptCore objects may only be touched on the main thread, but the router may
// drop its last copy of a reply on a worker thread. The reply is then released on the main thread.
void release_on_main_thread(PendingReply* pending) {
  if (g_main_context_is_owner(g_main_context_default())) {
    delete pending;
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        delete static_cast<PendingReply*>(data);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

}  // namespace

ScriptBridge::ScriptBridge(WebKitUserContentManager* manager, CommandRouter& router)
    : manager_(GObjectRef<WebKitUserContentManager>::retain(manager)), router_(router) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  message_signal_ = SignalConnection(manager, signal.c_str(), G_CALLBACK(on_message), this);

  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kInterfacePages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

ScriptBridge::~ScriptBridge() {
  for (WebKitWebView* view : views_) g_object_weak_unref(G_OBJECT(view), on_view_finalized, this);
}

void ScriptBridge::attach_view(WebKitWebView* view) {
  views_.push_back(view);
  g_object_weak_ref(G_OBJECT(view), on_view_finalized, this);
}

void ScriptBridge::on_view_finalized(gpointer self, GObject* view) {
  auto& views = static_cast<ScriptBridge*>(self)->views_;
  std::erase(views, reinterpret_cast<WebKitWebView*>(view));
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) noexcept {
  static_cast<ScriptBridge*>(self)->handle_message(message, reply);
  return TRUE;  // answered, now or later
}

void ScriptBridge::handle_message(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  std::shared_ptr<PendingReply> pending(new PendingReply(raw_reply, jsc_value_get_context(message)),
                                        release_on_main_thread);
  Reply reply = [pending](CommandResult result) { pending->send(result); };

  // Nothing may unwind into WebKit's C frames; every failure becomes the command's error.
  try {
    GCharPtr text(jsc_value_to_json(message, 0));
    const Json parsed = text ? Json::parse(text.get(), nullptr, false) : Json();
    if (!parsed.is_object() || !parsed.contains("command") || !parsed["command"].is_string()) {
      reply(std::unexpected(std::string("invalid host message: expected {command, args}")));
      return;
    }
    const std::string command = parsed["command"].get<std::string>();
    const Json args = parsed.contains("args") ? parsed["args"] : Json::object();

    EventSink events = [](const Json&) {};
    if (parsed.contains("channel") && parsed["channel"].is_string()) {
      events = [this, channel = parsed["channel"]](const Json& event) {
        deliver_event(channel, event);
      };
    }
    g_debug("host command %s", command.c_str());
    router_.dispatch(command, args, reply, std::move(events));
  } catch (const std::exception& error) {
    reply(std::unexpected(std::string("internal error: ") + error.what()));
  } catch (...) {
    reply(std::unexpected(std::string("internal error")));
  }
}

void ScriptBridge::deliver_event(const Json& channel, const Json& event) {
  const std::string script = "window.verboltHost && window.verboltHost.__deliver(" +
                             to_json_text(channel) + ", " + to_json_text(event) + ");";
  for (WebKitWebView* view : views_) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
}

}  // namespace verbolt::shell
