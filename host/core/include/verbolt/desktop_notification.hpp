#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "verbolt/daily_reminder.hpp"

namespace verbolt {

enum class NotifyFault {
  no_service,  // no session bus or no notification service on it
  refused,     // the service answered with an error
};

struct NotifyError {
  NotifyFault kind;
  std::string detail;
};

enum class NotificationOutcome {
  opened,      // the learner chose the action or the notification itself
  dismissed,   // closed without it
  unanswered,  // neither within the bound
};

// Shows the note through org.freedesktop.Notifications on the session bus, or through the
// desktop portal's notifications inside a Flatpak sandbox, and waits at most `bound` for the
// learner's answer. `application` names the desktop entry (and its icon).
std::expected<NotificationOutcome, NotifyError> show_notification(const ReminderNote& note,
                                                                  std::string_view application,
                                                                  std::chrono::seconds bound);

}  // namespace verbolt
