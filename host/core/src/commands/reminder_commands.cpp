// set_daily_reminder, clear_daily_reminder: the reminder's file and its timer in the user's
// systemd, on the data-file queue so that a quick on and off take effect in that order;
// remind_now: the reminder while the window runs, where no timer can.

#include <cstdlib>
#include <system_error>

#include "command_table.hpp"
#include "verbolt/daily_reminder.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/reminder_run.hpp"
#include "verbolt/user_timer.hpp"

namespace verbolt::commands {
namespace {

namespace fs = std::filesystem;

// The data directory the reminder must read, when the environment moved it.
std::optional<fs::path> data_home() {
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home != nullptr && home[0] == '/') return fs::path(home);
  return std::nullopt;
}

std::expected<Task, std::string> prepare_set(const Arguments& args,
                                             const CommandServices& services) {
  auto time_text = args.take_text("time");
  if (!time_text) return std::unexpected(time_text.error());
  auto time = parse_time_of_day(*time_text);
  if (!time) return std::unexpected(args.error("time", "not a time of day (HH:MM)"));
  auto studied_on = args.take_optional_text("studied_on");
  if (!studied_on) return std::unexpected(studied_on.error());
  ReminderRecord record{.time = *time, .studied_on = std::move(*studied_on), .texts = {}};
  for (auto [key, text] :
       {std::pair{"text_one", &record.texts.one}, std::pair{"text_other", &record.texts.other},
        std::pair{"text_body", &record.texts.body},
        std::pair{"text_action", &record.texts.action}}) {
    auto value = args.take_text(key);
    if (!value) return std::unexpected(value.error());
    *text = std::move(*value);
  }
  if (record.texts.action.empty()) return std::unexpected(args.error("text_action", "empty"));
  return [directory = services.context.data_dir,
          record = std::move(record)](const Emit&) -> CommandResult {
    if (auto written = write_data_file(directory, kReminderFile, reminder_record_text(record));
        !written) {
      return std::unexpected(std::move(written.error()));
    }
    auto scheduled = schedule_reminder(record.time, own_program(), data_home());
    if (scheduled) return Json{{"timer", true}};
    // Then the window reminds while it runs, and the settings say why.
    if (scheduled.error().kind == TimerFault::no_user_manager) return Json{{"timer", false}};
    return std::unexpected("timer: " + scheduled.error().detail);
  };
}

std::expected<Task, std::string> prepare_clear(const Arguments&, const CommandServices& services) {
  return [directory = services.context.data_dir](const Emit&) -> CommandResult {
    if (auto removed = unschedule_reminder(); !removed) {
      return std::unexpected("timer: " + removed.error().detail);
    }
    if (directory) {
      std::error_code error;
      if (fs::remove(*directory / kReminderFile, error); error) {
        return std::unexpected("path: " + error.message());
      }
    }
    return Json(nullptr);
  };
}

std::expected<Task, std::string> prepare_remind_now(const Arguments&, const CommandServices&) {
  return [](const Emit&) {
    return to_result(start_detached(own_program(), {std::string(kRemindFlag)}));
  };
}

constexpr CommandSpec kCommands[] = {
    {"set_daily_reminder", RunOn::data_file_queue, prepare_set},
    {"clear_daily_reminder", RunOn::data_file_queue, prepare_clear},
    {"remind_now", RunOn::own_thread, prepare_remind_now},
};

}  // namespace

std::span<const CommandSpec> reminder_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
