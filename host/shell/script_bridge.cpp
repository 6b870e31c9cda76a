#include "script_bridge.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "bridge_script.hpp"
#include "gobject_ref.hpp"
#include "verbolt/platform.hpp"

namespace verbolt::shell {
namespace {

constexpr const char* kHandlerName = "verbolt";
// The script world that holds the raw handler; page scripts and frames have no way into it.
constexpr const char* kBridgeWorld = "verbolt-bridge";
// The bridge exists only in the interface's own pages, never in anything else the view shows.
constexpr const char* kInterfacePages[] = {"verbolt://localhost/*", nullptr};

// Pieces in which text crosses between JavaScript and the host. Copying one takes well under a
// millisecond; copying 64 MiB at once held the window for about half a second.
constexpr std::size_t kPieceLength = std::size_t{64} * 1024;  // UTF-16 code units, page to host
constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;   // UTF-8 bytes, host to page
// How long one turn of the event loop may spend copying, well within a frame.
constexpr gint64 kSliceMicroseconds = 4000;

struct ScriptMessageReplyTraits {
  static void ref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_ref(reply); }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};
using ScriptMessageReplyRef = Ref<WebKitScriptMessageReply, ScriptMessageReplyTraits>;

struct GBytesTraits {
  static void ref(GBytes* bytes) { g_bytes_ref(bytes); }
  static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};

std::string to_json_text(const Json& value) {
  // Text that is not valid UTF-8 is replaced rather than thrown on.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool on_main_thread() {
  return g_main_context_is_owner(g_main_context_default());
}

std::string bridge_configuration(bool handler_stand_in) {
  const Json configuration = {
      {"requestEvent", "verbolt-host-request"},
      {"replyEvent", "verbolt-host-reply"},
      {"eventEvent", "verbolt-host-event"},
      {"maxMessageBytes", kMaxMessageBytes},
      {"maxNesting", kMaxArgumentNesting},
      {"pieceLength", kPieceLength},
      {"metadata", {{"target", kPlatformTarget}, {"arch", kPlatformArch}}},
      {"handlerStandIn", handler_stand_in},
  };
  return configuration.dump();
}

// world: null for the page's own world.
void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             kInterfacePages, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kInterfacePages,
                                   nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

// Holds the WebKit reply (and the JavaScript context its value is made in) until the command
// answers, which may be long after the signal handler returned. Only ever used, and released,
// on the main thread.
class ScriptBridge::PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(ScriptMessageReplyRef::retain(reply)),
        context_(GObjectRef<JSCContext>::retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // A promise that is never settled would hang its caller for good.
    fail(Error("the host dropped the command"));
  }

  JSCContext* context() const { return context_.get(); }

  // The error's kind travels beside its message, as the JSON text the bridge's world reads.
  void fail(const Error& error) {
    if (std::exchange(answered_, true)) return;
    const std::string text =
        to_json_text(Json{{"kind", error_kind_name(error.kind)}, {"message", error.message}});
    webkit_script_message_reply_return_error_message(reply_.get(), text.c_str());
  }
  void succeed(JSCValue* value) {
    if (std::exchange(answered_, true)) return;
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

  // Releases on the main thread even when the last owner is a worker: WebKit and JavaScriptCore
  // objects may be touched there only.
  static std::shared_ptr<PendingReply> make(WebKitScriptMessageReply* reply, JSCContext* context) {
    return std::shared_ptr<PendingReply>(new PendingReply(reply, context), [](PendingReply* p) {
      if (on_main_thread()) {
        delete p;
        return;
      }
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            delete static_cast<PendingReply*>(data);
            return G_SOURCE_REMOVE;
          },
          p, nullptr);
    });
  }

 private:
  ScriptMessageReplyRef reply_;
  GObjectRef<JSCContext> context_;
  bool answered_ = false;
};

// One attached view: its content manager with the handler, and the page generation, counted up
// at each committed load so events for a page that is gone are dropped.
struct ScriptBridge::ViewLink {
  ScriptBridge* bridge;
  WebKitWebView* view;  // weak: null once the view is finalized
  std::uint64_t generation = 0;
  SignalConnection message_signal;  // on the content manager, which it keeps alive
  gulong load_changed = 0;
  gulong web_process_terminated = 0;

  ViewLink(ScriptBridge* owner, WebKitWebView* watched) : bridge(owner), view(watched) {}
  ViewLink(const ViewLink&) = delete;
  ViewLink& operator=(const ViewLink&) = delete;
  ~ViewLink() {
    if (view == nullptr) return;
    g_signal_handler_disconnect(view, load_changed);
    g_signal_handler_disconnect(view, web_process_terminated);
    g_object_weak_unref(G_OBJECT(view), on_view_finalized, this);
  }
};

// A message whose text is still being copied out of JavaScript.
struct ScriptBridge::Incoming {
  std::weak_ptr<ViewLink> link;
  std::uint64_t generation;
  std::shared_ptr<PendingReply> reply;
  GObjectRef<JSCValue> pieces;
  std::uint32_t count = 0;
  std::uint32_t next = 0;
  // Joined on the worker: growing one string here would copy all of it again and again.
  std::vector<std::string> texts;
  std::size_t size = 0;
};

// A reply whose text is being copied into JavaScript.
struct ScriptBridge::Outgoing {
  std::shared_ptr<PendingReply> reply;
  std::string text;
  std::size_t offset = 0;
  std::vector<GObjectRef<JSCValue>> pieces;
};

ScriptBridge::ScriptBridge(CommandRouter& router, MainThread& main_thread, bool handler_stand_in)
    : router_(router), main_thread_(main_thread) {
  const std::string configuration = bridge_configuration(handler_stand_in);
  page_script_ = std::string("(") + kPageScript + ")(" + configuration + ");";
  world_script_ = std::string("(") + kWorldScript + ")(" + configuration + ");";
}

ScriptBridge::~ScriptBridge() {
  if (idle_source_ != 0) g_source_remove(idle_source_);
  views_.clear();
}

void ScriptBridge::attach_view(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto link = std::make_shared<ViewLink>(this, view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         kBridgeWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  link->message_signal =
      SignalConnection(manager, signal.c_str(), G_CALLBACK(on_message), link.get());
  link->load_changed =
      g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), link.get());
  link->web_process_terminated = g_signal_connect(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), link.get());
  g_object_weak_ref(G_OBJECT(view), on_view_finalized, link.get());
  add_script(manager, world_script_, kBridgeWorld);
  add_script(manager, page_script_, nullptr);
  views_.push_back(std::move(link));
}

void ScriptBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer link) noexcept {
  if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<ViewLink*>(link)->generation;
}

void ScriptBridge::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                             gpointer link) noexcept {
  ++static_cast<ViewLink*>(link)->generation;
}

void ScriptBridge::on_view_finalized(gpointer data, GObject*) noexcept {
  auto* link = static_cast<ViewLink*>(data);
  link->view = nullptr;  // gone: nothing to disconnect
  std::erase_if(link->bridge->views_, [link](const auto& held) { return held.get() == link; });
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer link) noexcept {
  auto* view_link = static_cast<ViewLink*>(link);
  view_link->bridge->receive(*view_link, message, reply);
  return TRUE;  // answered, now or later
}

void ScriptBridge::receive(ViewLink& link, JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  auto reply = PendingReply::make(raw_reply, jsc_value_get_context(message));
  // Only the bridge's own script can post here, and it sends the message's JSON text as an
  // array of string pieces.
  std::uint32_t count = 0;
  if (jsc_value_is_array(message)) {
    auto length = GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(message, "length"));
    const double value = jsc_value_to_double(length.get());
    if (value >= 1 && value <= static_cast<double>(kMaxMessageBytes)) {
      count = static_cast<std::uint32_t>(value);
    }
  }
  if (count == 0) {
    reply->fail("invalid host message: expected the JSON text of {command, args} in pieces");
    return;
  }
  const auto held = std::ranges::find_if(views_, [&](const auto& v) { return v.get() == &link; });
  auto item = std::make_unique<Incoming>();
  item->link = held != views_.end() ? *held : std::shared_ptr<ViewLink>();
  item->generation = link.generation;
  item->reply = std::move(reply);
  item->pieces = GObjectRef<JSCValue>::retain(message);
  item->count = count;
  incoming_.push_back(std::move(item));
  pump();
}

void ScriptBridge::pump() {
  const gint64 deadline = g_get_monotonic_time() + kSliceMicroseconds;
  bool more = true;
  while (more && g_get_monotonic_time() < deadline) {
    const bool in = step_incoming();
    const bool out = step_outgoing();
    more = in || out;
  }
  if (!more || idle_source_ != 0) return;
  // Below redraw priority, so a long copy never holds up drawing or input.
  idle_source_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_idle, this, nullptr);
}

gboolean ScriptBridge::on_idle(gpointer self) noexcept {
  auto* bridge = static_cast<ScriptBridge*>(self);
  bridge->idle_source_ = 0;
  bridge->pump();
  return G_SOURCE_REMOVE;
}

// Copies one piece of the oldest incoming message; a complete message goes to the worker.
// Answers whether anything is left to do.
bool ScriptBridge::step_incoming() {
  if (incoming_.empty()) return false;
  Incoming& item = *incoming_.front();
  if (item.next < item.count) {
    auto piece = GObjectRef<JSCValue>::adopt(
        jsc_value_object_get_property_at_index(item.pieces.get(), item.next++));
    std::string problem;
    if (!jsc_value_is_string(piece.get())) {
      problem = "invalid host message: expected the JSON text of {command, args} in pieces";
    } else {
      const auto bytes =
          Ref<GBytes, GBytesTraits>::adopt(jsc_value_to_string_as_bytes(piece.get()));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
      item.texts.emplace_back(data, size);
      item.size += size;
      if (item.size > kMaxMessageBytes) {
        problem = "invalid host message: larger than the limit of " +
                  std::to_string(kMaxMessageBytes / (std::size_t{1024} * 1024)) + " MiB";
      }
    }
    if (problem.empty()) return true;
    item.reply->fail(problem);
    incoming_.pop_front();
    return !incoming_.empty();
  }

  // Parsing happens on the worker; the router is then called back here, in arrival order.
  run_off_main_thread([this, alive = std::weak_ptr<bool>(alive_), link = std::move(item.link),
                       generation = item.generation, reply = std::move(item.reply),
                       texts = std::move(item.texts), size = item.size]() mutable {
    std::string text;
    text.reserve(size);
    for (std::string& piece : texts) text.append(std::exchange(piece, std::string()));
    auto message = decode_host_message(text);
    text = std::string();
    post([this, alive, link = std::move(link), generation, reply = std::move(reply),
          message = std::move(message)]() mutable {
      if (alive.expired()) return;
      run_decoded(link, generation, std::move(reply), std::move(message));
    });
  });
  incoming_.pop_front();
  return !incoming_.empty();
}

void ScriptBridge::run_decoded(const std::weak_ptr<ViewLink>& link, std::uint64_t generation,
                               std::shared_ptr<PendingReply> reply,
                               std::expected<HostMessage, std::string> message) {
  if (!message) {
    answer(std::move(reply), std::unexpected(std::move(message.error())));
    return;
  }
  EventSink events;
  if (message->channel) {
    events = [this, alive = std::weak_ptr<bool>(alive_), link, generation,
              channel = *message->channel](const Json& event) {
      if (on_main_thread()) {
        if (!alive.expired()) deliver_event(link, generation, channel, event);
        return;
      }
      post([this, alive, link, generation, channel, event] {
        if (!alive.expired()) deliver_event(link, generation, channel, event);
      });
    };
  }
  g_debug("host command %s", message->command.c_str());
  Reply on_result = [this, alive = std::weak_ptr<bool>(alive_), reply](CommandResult result) {
    if (!alive.expired()) answer(reply, std::move(result));
  };
  // Nothing may unwind into the event loop; every failure becomes the command's error.
  try {
    // Moved, so a router that takes the arguments by value need not copy large texts here.
    router_.dispatch(message->command, std::move(message->args), std::move(on_result),
                     std::move(events));
  } catch (const std::exception& error) {
    answer(std::move(reply), std::unexpected(std::string("internal error: ") + error.what()));
  } catch (...) {
    answer(std::move(reply), std::unexpected(std::string("internal error")));
  }
  // A large argument tree takes a while to free; that too happens off the window's thread.
  run_off_main_thread([doomed = std::move(*message)] {});
}

void ScriptBridge::answer(std::shared_ptr<PendingReply> reply, CommandResult result) {
  if (!reply) return;
  run_off_main_thread([this, alive = std::weak_ptr<bool>(alive_), reply = std::move(reply),
                       result = std::move(result)]() mutable {
    std::optional<Error> error;
    std::string text;
    if (!result) {
      error = std::move(result.error());
    } else {
      text = to_json_text(*result);
      if (text.size() > kMaxMessageBytes) {
        error = Error("the host's answer is larger than the limit of " +
                      std::to_string(kMaxMessageBytes / (std::size_t{1024} * 1024)) + " MiB");
      }
    }
    result = CommandResult();
    post([this, alive, reply = std::move(reply), error = std::move(error),
          text = std::move(text)]() mutable {
      if (alive.expired()) return;
      if (error) {
        reply->fail(*error);
        return;
      }
      auto item = std::make_unique<Outgoing>();
      item->reply = std::move(reply);
      item->text = std::move(text);
      outgoing_.push_back(std::move(item));
      pump();
    });
  });
}

// Copies one piece of the oldest reply into JavaScript; a complete reply is sent.
// Answers whether anything is left to do.
bool ScriptBridge::step_outgoing() {
  if (outgoing_.empty()) return false;
  Outgoing& item = *outgoing_.front();
  JSCContext* context = item.reply->context();
  if (item.offset < item.text.size()) {
    std::size_t end = std::min(item.offset + kPieceBytes, item.text.size());
    // Never between the bytes of one character.
    while (end < item.text.size() && end > item.offset + 1 &&
           (static_cast<unsigned char>(item.text[end]) & 0xC0) == 0x80) {
      --end;
    }
    const auto bytes = Ref<GBytes, GBytesTraits>::adopt(
        g_bytes_new_static(item.text.data() + item.offset, end - item.offset));
    item.pieces.push_back(
        GObjectRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context, bytes.get())));
    item.offset = end;
    return true;
  }

  GPtrArray* array = g_ptr_array_sized_new(static_cast<guint>(item.pieces.size()));
  for (const auto& piece : item.pieces) g_ptr_array_add(array, piece.get());
  auto value = GObjectRef<JSCValue>::adopt(jsc_value_new_array_from_garray(context, array));
  g_ptr_array_unref(array);
  item.reply->succeed(value.get());
  outgoing_.pop_front();
  return !outgoing_.empty();
}

void ScriptBridge::deliver_event(const std::weak_ptr<ViewLink>& link, std::uint64_t generation,
                                 const std::string& channel, const Json& event) {
  const auto held = link.lock();
  if (!held || held->view == nullptr || held->generation != generation) return;  // page gone
  const std::string script = "globalThis.__verboltEvent && globalThis.__verboltEvent(" +
                             to_json_text(channel) + ", " + to_json_text(to_json_text(event)) +
                             ");";
  webkit_web_view_evaluate_javascript(held->view, script.c_str(), -1, kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

void ScriptBridge::run_off_main_thread(SerialWorker::Job job) {
  // push takes the job only when it succeeds; one the worker could not take is still here.
  if (!worker_.push(std::move(job))) job();  // NOLINT(bugprone-use-after-move)
}

void ScriptBridge::post(std::function<void()> task) {
  main_thread_.post(std::move(task));
}

}  // namespace verbolt::shell
