/*
 * Shows one notification over the session bus and blocks the calling thread until it is answered,
 * closed or a time bound ends. Inside a sandbox it goes through the desktop portal, otherwise
 * straight to the notification service; both ways put an id into the same waiting record. Signal
 * handlers and a timer, run by a private main loop, store the outcome there or leave it alone, and
 * quit the loop. The order matters: own context first, then the subscription, then sending, then
 * the loop. A notification left unanswered is asked to go before the outcome is returned.
 */
#include "verbolt/desktop_notification.hpp"

#include <unistd.h>

#include "gio_handles.hpp"

namespace verbolt {
namespace {

// Bounds one D-Bus call, not the wait for the user. With a bound of 30 seconds, sending and
// closing can add up to about 10 seconds each, so the caller may be blocked for about 50.
constexpr int kCallTimeoutMs = 10'000;
constexpr const char* kOpenAction = "open";

// What the signal handlers found, read once the loop ends.
struct Waiting {
  GMainLoop* loop;
  std::string id;  // the notification's id as text, whichever interface numbers it
  // Stays unanswered unless a signal handler writes it; the deadline quits the loop without
  // touching it, which is how a time-out is recognised.
  NotificationOutcome outcome = NotificationOutcome::unanswered;
};

// Unsubscribes once.
class Subscription {
 public:
  // Borrows the connection without taking a reference, so the caller's reference has to outlive
  // this object.
  Subscription(GDBusConnection* connection, guint id) : connection_(connection), id_(id) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { g_dbus_connection_signal_unsubscribe(connection_, id_); }

 private:
  GDBusConnection* connection_;
  guint id_;
};

// Ends the loop when the bound is over.
class Deadline {
 public:
  Deadline(GMainContext* context, std::chrono::seconds bound, Waiting& waiting)
      : source_(g_timeout_source_new_seconds(static_cast<guint>(bound.count()))) {
    g_source_set_callback(
        source_,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<Waiting*>(data)->loop);
          return G_SOURCE_REMOVE;
        },
        &waiting, nullptr);
    g_source_attach(source_, context);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  // Destroying detaches the source from its context, so the callback cannot run later with a
  // dangling pointer to the waiting record. The unref then gives back the reference from creation,
  // which is still held even if the timer has fired and removed itself.
  ~Deadline() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }

 private:
  GSource* source_;
};

class MainLoop {
 public:
  explicit MainLoop(GMainContext* context) : loop_(g_main_loop_new(context, FALSE)) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;
  ~MainLoop() { g_main_loop_unref(loop_); }
  GMainLoop* get() const { return loop_; }

 private:
  GMainLoop* loop_;
};

// org.freedesktop.Notifications: ActionInvoked (u id, s key), NotificationClosed (u id, u why).
void on_desktop_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  guint32 id = 0;
  // The type is checked before unpacking because g_variant_get needs a format that matches the
  // value. The subscription names no member, so other signals of the interface arrive here too and
  // leave through the last branch without ending the wait.
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* key = nullptr;
    // The key is borrowed from parameters, so it is not freed. It is not compared either:
    // "default" and "open" both count as opened.
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (std::to_string(id) != waiting.id) return;
    // Replaces even a dismissed outcome. Quitting the loop does not stop handlers already due in
    // the same iteration, so a close followed at once by an action can still end as opened.
    waiting.outcome = NotificationOutcome::opened;
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    // Unpacked but not used: a notification that expired and one the user closed both count as
    // dismissed.
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (std::to_string(id) != waiting.id) return;
    // Some servers close the notification before they report the action.
    if (waiting.outcome == NotificationOutcome::opened) return;
    waiting.outcome = NotificationOutcome::dismissed;
  } else {
    return;
  }
  g_main_loop_quit(waiting.loop);
}

// org.freedesktop.portal.Notification: ActionInvoked (s id, s action, av parameter).
void on_portal_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssav)"))) return;
  const gchar* id = nullptr;
  const gchar* action = nullptr;
  // Both strings are borrowed from parameters, and the null target for @av skips the array without
  // creating a reference to release.
  g_variant_get(parameters, "(&s&s@av)", &id, &action, nullptr);
  if (waiting.id != id) return;
  waiting.outcome = NotificationOutcome::opened;
  g_main_loop_quit(waiting.loop);
}

// Makes one blocking call and sorts its failure. The parameters come floating from g_variant_new
// and the call consumes them, so callers release nothing. On failure *answer keeps what it had.
std::expected<void, NotifyError> call(GDBusConnection* bus, const char* name, const char* path,
                                      const char* interface, const char* method,
                                      GVariant* parameters, VariantRef* answer = nullptr) {
  ErrorSlot failure;
  VariantRef reply(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                               nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                               nullptr, failure.out()));
  if (!reply) {
    // Only a bus name that nobody owns or can start counts as no_service; a time-out or an error
    // sent back by the service becomes refused.
    const bool absent =
        g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    return std::unexpected(
        NotifyError{absent ? NotifyFault::no_service : NotifyFault::refused, failure.message()});
  }
  if (answer != nullptr) *answer = std::move(reply);
  return {};
}

std::string markup_escaped(const std::string& text) {
  // The length -1 means up to the terminating null. "Q&A" becomes "Q&amp;A", so a server that
  // reads markup shows the text as written.
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

std::expected<void, NotifyError> show_on_desktop(GDBusConnection* bus, const ReminderNote& note,
                                                 std::string_view application,
                                                 std::chrono::seconds bound, Waiting& waiting) {
  // The C calls below need a terminating null, which a string_view does not promise.
  const std::string app(application);
  // Pairs of key and label, ended by the null that the ^as format looks for. "default" stands for
  // a click on the notification itself, "open" for its button; both carry the same label.
  const char* actions[] = {"default", note.action.c_str(), kOpenAction, note.action.c_str(),
                           nullptr};
  // g_variant_new consumes the builder when it is passed for a{sv}, so it is not cleared
  // afterwards. The same message gives the bound in milliseconds: 30 seconds become 30000.
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app.c_str()));
  VariantRef answer;
  // The body may be read as markup; the summary never is.
  auto sent = call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                   "org.freedesktop.Notifications", "Notify",
                   g_variant_new("(susss^asa{sv}i)", "Verbolt", 0U, app.c_str(),
                                 note.summary.c_str(), markup_escaped(note.body).c_str(), actions,
                                 &hints, static_cast<gint32>(bound.count() * 1000)),
                   &answer);
  if (!sent) return sent;
  guint32 id = 0;
  if (g_variant_is_of_type(answer.get(), G_VARIANT_TYPE("(u)")))
    g_variant_get(answer.get(), "(u)", &id);
  // Handlers compare text, so id 42 is kept as "42"; a reply of another type leaves "0". Setting
  // it after the call is early enough, because queued signals are handled only once the loop runs.
  waiting.id = std::to_string(id);
  return {};
}

std::expected<void, NotifyError> show_in_portal(GDBusConnection* bus, const ReminderNote& note,
                                                Waiting& waiting) {
  // Chosen here rather than by the service, so it is known before the call. Sending again under
  // the same id replaces the earlier notification.
  waiting.id = "daily-reminder";
  GVariantBuilder button;
  g_variant_builder_init(&button, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&button, "{sv}", "label", g_variant_new_string(note.action.c_str()));
  g_variant_builder_add(&button, "{sv}", "action", g_variant_new_string(kOpenAction));
  GVariantBuilder buttons;
  g_variant_builder_init(&buttons, G_VARIANT_TYPE("aa{sv}"));
  // Ending a builder gives a floating value that the enclosing one takes over, so the button has
  // to be complete before the list, and the list before the fields.
  g_variant_builder_add_value(&buttons, g_variant_builder_end(&button));
  GVariantBuilder fields;
  g_variant_builder_init(&fields, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&fields, "{sv}", "title", g_variant_new_string(note.summary.c_str()));
  g_variant_builder_add(&fields, "{sv}", "body", g_variant_new_string(note.body.c_str()));
  g_variant_builder_add(&fields, "{sv}", "default-action", g_variant_new_string(kOpenAction));
  g_variant_builder_add(&fields, "{sv}", "buttons", g_variant_builder_end(&buttons));
  return call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "org.freedesktop.portal.Notification", "AddNotification",
              g_variant_new("(sa{sv})", waiting.id.c_str(), &fields));
}

}  // namespace

std::expected<NotificationOutcome, NotifyError> show_notification(const ReminderNote& note,
                                                                  std::string_view application,
                                                                  std::chrono::seconds bound) {
  OwnMainContext context;
  ErrorSlot failure;
  ObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
  if (!bus) return std::unexpected(NotifyError{NotifyFault::no_service, failure.message()});

  // Inside a Flatpak sandbox only the portal reaches the desktop.
  const bool sandboxed = ::access("/.flatpak-info", F_OK) == 0;
  MainLoop loop(context.get());
  // Handlers and timer get the address of this record, so it is declared before the subscription
  // and the deadline and is destroyed after them.
  Waiting waiting{.loop = loop.get(), .id = {}};
  // Subscribed before sending, so an answer that comes at once is not missed.
  Subscription subscription(
      bus.get(), sandboxed ? g_dbus_connection_signal_subscribe(
                                 bus.get(), "org.freedesktop.portal.Desktop",
                                 "org.freedesktop.portal.Notification", "ActionInvoked",
                                 "/org/freedesktop/portal/desktop", nullptr,
                                 G_DBUS_SIGNAL_FLAGS_NONE, on_portal_signal, &waiting, nullptr)
                           : g_dbus_connection_signal_subscribe(
                                 bus.get(), nullptr, "org.freedesktop.Notifications", nullptr,
                                 "/org/freedesktop/Notifications", nullptr,
                                 G_DBUS_SIGNAL_FLAGS_NONE, on_desktop_signal, &waiting, nullptr));
  auto shown = sandboxed ? show_in_portal(bus.get(), note, waiting)
                         : show_on_desktop(bus.get(), note, application, bound, waiting);
  if (!shown) return std::unexpected(std::move(shown.error()));
  {
    // Created only after sending, so a slow call does not use up the user's time. The block
    // removes the timer before the closing call below.
    Deadline deadline(context.get(), bound, waiting);
    g_main_loop_run(loop.get());
  }
  // Unanswered, it goes: a notice whose action no longer does anything misleads.
  if (waiting.outcome == NotificationOutcome::unanswered) {
    if (sandboxed) {
      (void)call(bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                 "org.freedesktop.portal.Notification", "RemoveNotification",
                 g_variant_new("(s)", waiting.id.c_str()));
    } else {
      (void)call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 "org.freedesktop.Notifications", "CloseNotification",
                 g_variant_new("(u)", static_cast<guint32>(std::stoul(waiting.id))));
    }
  }
  return waiting.outcome;
}

}  // namespace verbolt
