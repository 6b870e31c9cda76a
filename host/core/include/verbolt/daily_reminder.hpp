#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace verbolt {

// The reminder's own file in the data directory. The page keeps it current (time, the day of
// the last graded answer, the texts in the learner's language): the streak lives in the web
// view's storage, which a run without the window cannot read.
inline constexpr std::string_view kReminderFile = "reminder.json";

enum class ReminderFault {
  malformed,  // not the shape this program writes
};

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// "HH:MM", 00:00 to 23:59, as a time field gives it.
std::expected<TimeOfDay, ReminderFault> parse_time_of_day(std::string_view text);
std::string time_of_day_text(TimeOfDay time);

// Texts of the notification in the learner's language; "{count}" stands for the number.
struct ReminderTexts {
  std::string one;    // exactly one phrase due
  std::string other;  // any other number
  std::string body;
  std::string action;
};

struct ReminderRecord {
  TimeOfDay time;
  std::optional<std::string> studied_on;  // UTC day of the last graded answer
  ReminderTexts texts;
};

std::expected<ReminderRecord, ReminderFault> parse_reminder_record(std::string_view text);
std::string reminder_record_text(const ReminderRecord& record);

// Phrases due now over every study mode's progress map of the data document (a phrase due in
// both counts twice, as on the deck list), by the model's rule: due once `next` is not after
// now, a `next` that is no number counting as 0.
std::expected<std::size_t, ReminderFault> due_phrase_count(std::string_view app_data,
                                                           std::int64_t now_seconds);

// The UTC day of a time, "YYYY-MM-DD": the streak's day.
std::string utc_day(std::int64_t now_seconds);

struct ReminderNote {
  std::string summary;
  std::string body;
  std::string action;
};

// What to show, or nothing: nothing due, or already studied today.
std::optional<ReminderNote> reminder_note(const ReminderRecord& record, std::size_t due,
                                          std::string_view today);

// The user units that run `program --remind` every day at the time. `data_home` is the
// XDG_DATA_HOME the program runs with, when it has one, so the reminder reads the same files.
inline constexpr std::string_view kReminderTimerUnit = "verbolt-reminder.timer";
inline constexpr std::string_view kReminderServiceUnit = "verbolt-reminder.service";
inline constexpr std::string_view kRemindFlag = "--remind";
std::string reminder_timer_unit(TimeOfDay time);
std::string reminder_service_unit(const std::filesystem::path& program,
                                  const std::optional<std::filesystem::path>& data_home);

}  // namespace verbolt
