#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "verbolt/daily_reminder.hpp"

namespace verbolt {

enum class TimerFault {
  no_user_manager,  // no systemd user session to ask
  unit_files,       // the unit files could not be written or removed
  manager_refused,  // the manager answered with an error
};

struct TimerError {
  TimerFault kind;
  std::string detail;
};

// $XDG_CONFIG_HOME/systemd/user (default ~/.config/systemd/user).
std::optional<std::filesystem::path> user_unit_directory();

// Writes the reminder's timer and service and has the user's systemd enable and (re)start the
// timer, over D-Bus. Units already on disk with the same text are left as they run.
std::expected<void, TimerError> schedule_reminder(
    TimeOfDay time, const std::filesystem::path& program,
    const std::optional<std::filesystem::path>& data_home);

// Stops and disables the timer and removes both units; nothing to remove is no error.
std::expected<void, TimerError> unschedule_reminder();

}  // namespace verbolt
