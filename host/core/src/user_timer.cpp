// The reminder's timer, handed to the user's systemd over D-Bus (its Manager interface): first
// through the manager's own socket, as systemctl --user does, which needs no session bus; else
// by name on the session bus.

#include "verbolt/user_timer.hpp"

#include <cstdlib>
#include <system_error>

#include "gio_handles.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManagerName = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
constexpr int kCallTimeoutMs = 10'000;

struct Manager {
  ObjectRef<GDBusConnection> connection;
  bool on_message_bus = false;
};

std::expected<Manager, TimerError> connect_to_manager() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    const fs::path socket = fs::path(runtime) / "systemd" / "private";
    std::error_code error;
    if (fs::is_socket(socket, error)) {
      gchar* escaped = g_dbus_address_escape_value(socket.c_str());
      const std::string address = std::string("unix:path=") + escaped;
      g_free(escaped);
      ErrorSlot failure;
      ObjectRef<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
          address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, nullptr,
          failure.out()));
      if (connection) return Manager{std::move(connection), false};
    }
  }
  ErrorSlot failure;
  ObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
  if (!bus) return std::unexpected(TimerError{TimerFault::no_user_manager, failure.message()});
  VariantRef owner(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kManagerName), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  gboolean has_owner = FALSE;
  if (owner) g_variant_get(owner.get(), "(b)", &has_owner);
  if (!has_owner) {
    return std::unexpected(TimerError{TimerFault::no_user_manager, "no systemd user manager"});
  }
  return Manager{std::move(bus), true};
}

// `parameters` is floating; the call takes it.
std::expected<VariantRef, TimerError> call(const Manager& manager, const char* method,
                                           GVariant* parameters) {
  ErrorSlot failure;
  VariantRef answer(g_dbus_connection_call_sync(
      manager.connection.get(), manager.on_message_bus ? kManagerName : nullptr, kManagerPath,
      kManagerInterface, method, parameters, nullptr,
      // Never start a stand-in: a session bus may name a manager it cannot run.
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, failure.out()));
  if (!answer) {
    return std::unexpected(
        TimerError{TimerFault::manager_refused, std::string(method) + ": " + failure.message()});
  }
  return answer;
}

GVariant* unit_list(std::string_view unit) {
  const std::string name(unit);
  const gchar* names[] = {name.c_str(), nullptr};
  return g_variant_new_strv(names, -1);
}

bool file_holds(const fs::path& path, const std::string& text) {
  auto current = read_text_file(path);
  return current && *current == text;
}

}  // namespace

std::optional<fs::path> user_unit_directory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return fs::path(config) / "systemd" / "user";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return fs::path(home) / ".config" / "systemd" / "user";
  return std::nullopt;
}

std::expected<void, TimerError> schedule_reminder(TimeOfDay time, const fs::path& program,
                                                  const std::optional<fs::path>& data_home) {
  const auto directory = user_unit_directory();
  if (!directory) return std::unexpected(TimerError{TimerFault::unit_files, "no home directory"});
  auto manager = connect_to_manager();
  if (!manager) return std::unexpected(std::move(manager.error()));

  const fs::path timer_path = *directory / kReminderTimerUnit;
  const fs::path service_path = *directory / kReminderServiceUnit;
  const std::string timer = reminder_timer_unit(time);
  const std::string service = reminder_service_unit(program, data_home);
  if (file_holds(timer_path, timer) && file_holds(service_path, service)) return {};

  std::error_code made;
  fs::create_directories(*directory, made);
  for (const auto& [path, text] :
       {std::pair{service_path, service}, std::pair{timer_path, timer}}) {
    if (auto written = write_text_file(path, text); !written) {
      return std::unexpected(TimerError{TimerFault::unit_files, written.error()});
    }
  }
  if (auto done = call(*manager, "Reload", nullptr); !done) return std::unexpected(done.error());
  if (auto done = call(*manager, "EnableUnitFiles",
                       g_variant_new("(@asbb)", unit_list(kReminderTimerUnit), FALSE, TRUE));
      !done) {
    return std::unexpected(done.error());
  }
  const std::string timer_name(kReminderTimerUnit);
  // A restart takes the new time; a timer that was not running is started.
  if (auto done =
          call(*manager, "RestartUnit", g_variant_new("(ss)", timer_name.c_str(), "replace"));
      !done) {
    return std::unexpected(done.error());
  }
  return {};
}

std::expected<void, TimerError> unschedule_reminder() {
  const auto directory = user_unit_directory();
  if (!directory) return {};
  const fs::path timer_path = *directory / kReminderTimerUnit;
  const fs::path service_path = *directory / kReminderServiceUnit;
  std::error_code error;
  if (!fs::exists(timer_path, error) && !fs::exists(service_path, error)) return {};

  auto manager = connect_to_manager();
  if (manager) {
    const std::string timer_name(kReminderTimerUnit);
    // A timer that never ran is no error here.
    (void)call(*manager, "StopUnit", g_variant_new("(ss)", timer_name.c_str(), "replace"));
    if (auto done = call(*manager, "DisableUnitFiles",
                         g_variant_new("(@asb)", unit_list(kReminderTimerUnit), FALSE));
        !done) {
      return std::unexpected(done.error());
    }
  }
  for (const auto& path : {timer_path, service_path}) {
    if (fs::remove(path, error); error) {
      return std::unexpected(
          TimerError{TimerFault::unit_files, path.string() + ": " + error.message()});
    }
  }
  // Without a manager the files are gone all the same; it reads them again when it starts.
  if (manager) {
    if (auto done = call(*manager, "Reload", nullptr); !done) return std::unexpected(done.error());
  }
  return {};
}

}  // namespace verbolt
