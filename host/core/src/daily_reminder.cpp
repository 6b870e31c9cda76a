/*
 * Decides whether the daily reminder has anything to say and in what words, and writes the systemd
 * units that run it. A record goes from text to ReminderRecord in parse_reminder_record and back
 * in reminder_record_text. reminder_note then weighs that record against the number from
 * due_phrase_count and a day written as utc_day writes it. Nothing here reads a file or the clock
 * or keeps state: callers pass in the text and the time.
 */
#include "verbolt/daily_reminder.hpp"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace verbolt {
namespace {

using Json = nlohmann::json;

// Takes ASCII digits alone, so a sign or a space is refused; "07" gives 0 * 10 + 7 = 7. On failure
// value keeps what it held.
bool two_digits(std::string_view text, int& value) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
    return false;
  }
  value = (text[0] - '0') * 10 + (text[1] - '0');
  return true;
}

std::optional<std::string> text_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A day as the streak writes it; anything else is no day at all.
bool is_day(std::string_view text) {
  int year_high = 0, year_low = 0, month = 0, day = 0;
  // The size is tested first because substr throws past the end. Only the shape counts: the
  // numbers are dropped, so "2024-19-99" passes too.
  return text.size() == 10 && text[4] == '-' && text[7] == '-' &&
         two_digits(text.substr(0, 2), year_high) && two_digits(text.substr(2, 2), year_low) &&
         two_digits(text.substr(5, 2), month) && two_digits(text.substr(8, 2), day);
}

std::string filled_in(std::string_view pattern, std::size_t count) {
  constexpr std::string_view kPlace = "{count}";
  std::string out;
  for (std::size_t at = pattern.find(kPlace); at != std::string_view::npos;
       at = pattern.find(kPlace)) {
    // The search goes on behind the place just filled, so "{count} of {count}" with 3 becomes "3
    // of 3", and a pattern without the place comes out unchanged.
    out.append(pattern.substr(0, at)).append(std::to_string(count));
    pattern.remove_prefix(at + kPlace.size());
  }
  return out.append(pattern);
}

// A word of a unit file in double quotes: specifiers ("%") and, where the line expands them,
// variables ("$") written so that they stand for themselves.
std::string unit_quoted(std::string_view text, bool expands_variables) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
    // characters below; unsigned, they go through as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else if (c == '$' && expands_variables) {
      out += "$$";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Four characters and the terminator: a line feed, which would end the unit's line, becomes
      // \x0a.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace

std::expected<TimeOfDay, ReminderFault> parse_time_of_day(std::string_view text) {
  TimeOfDay time;
  if (text.size() != 5 || text[2] != ':' || !two_digits(text.substr(0, 2), time.hour) ||
      !two_digits(text.substr(3, 2), time.minute) || time.hour > 23 || time.minute > 59) {
    return std::unexpected(ReminderFault::malformed);
  }
  return time;
}

std::string time_of_day_text(TimeOfDay time) {
  // The leading zeros matter: 7 and 5 give "07:05", and parse_time_of_day refuses anything but
  // five characters.
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
  return text;
}

std::expected<ReminderRecord, ReminderFault> parse_reminder_record(std::string_view text) {
  // With exceptions off, broken JSON gives a discarded value, which is no object either, so one
  // test catches both.
  const Json document = Json::parse(text, nullptr, false);
  if (!document.is_object()) return std::unexpected(ReminderFault::malformed);
  const auto time_text = text_member(document, "time");
  if (!time_text) return std::unexpected(ReminderFault::malformed);
  const auto time = parse_time_of_day(*time_text);
  if (!time) return std::unexpected(time.error());
  ReminderRecord record{.time = *time, .studied_on = std::nullopt, .texts = {}};
  // Missing and null both mean no day. A string is kept unchecked here; reminder_note looks at its
  // form.
  if (const auto studied = document.find("studiedOn");
      studied != document.end() && !studied->is_null()) {
    if (!studied->is_string()) return std::unexpected(ReminderFault::malformed);
    record.studied_on = studied->get<std::string>();
  }
  const auto texts = document.find("texts");
  if (texts == document.end() || !texts->is_object()) {
    return std::unexpected(ReminderFault::malformed);
  }
  auto one = text_member(*texts, "one");
  auto other = text_member(*texts, "other");
  auto body = text_member(*texts, "body");
  auto action = text_member(*texts, "action");
  if (!one || !other || !body || !action || action->empty()) {
    return std::unexpected(ReminderFault::malformed);
  }
  // Filled by position, so this order must stay that of the struct's members.
  record.texts = {std::move(*one), std::move(*other), std::move(*body), std::move(*action)};
  return record;
}

std::string reminder_record_text(const ReminderRecord& record) {
  Json document = {
      {"time", time_of_day_text(record.time)},
      {"studiedOn", record.studied_on ? Json(*record.studied_on) : Json(nullptr)},
      {"texts",
       {{"one", record.texts.one},
        {"other", record.texts.other},
        {"body", record.texts.body},
        {"action", record.texts.action}}},
  };
  // By default dump throws on invalid UTF-8; with replace such bytes become U+FFFD and the record
  // can still be written.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Adds up the three modes, so a phrase due in two of them counts twice. A mode not there yet adds
// nothing, but one that is no object fails the whole count.
std::expected<std::size_t, ReminderFault> due_phrase_count(std::string_view app_data,
                                                           std::int64_t now_seconds) {
  const Json document = Json::parse(app_data, nullptr, false);
  if (!document.is_object()) return std::unexpected(ReminderFault::malformed);
  std::size_t due = 0;
  for (const char* mode : {"word_progress", "word_progress_write", "word_progress_listen"}) {
    const auto progress = document.find(mode);
    if (progress == document.end()) continue;
    if (!progress->is_object()) return std::unexpected(ReminderFault::malformed);
    for (const auto& record : *progress) {
      // A record without a numeric "next" keeps 0 and so counts as due. With now at 1000, records
      // at 900 and 1000 are due and one at 1001 is not.
      double next = 0;
      if (record.is_object()) {
        const auto found = record.find("next");
        if (found != record.end() && found->is_number()) next = found->get<double>();
      }
      if (next <= static_cast<double>(now_seconds)) ++due;
    }
  }
  return due;
}

std::string utc_day(std::int64_t now_seconds) {
  // floor, unlike a plain cast, also puts times before 1970 on the right day; 86399 is still
  // 1970-01-01 and 86400 is 1970-01-02.
  const std::chrono::sys_days days = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds(std::chrono::seconds(now_seconds)));
  const std::chrono::year_month_day date(days);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<ReminderNote> reminder_note(const ReminderRecord& record, std::size_t due,
                                          std::string_view today) {
  if (due == 0) return std::nullopt;
  // Only a well-formed day equal to today silences the reminder; a malformed or different one lets
  // it through.
  if (record.studied_on && is_day(*record.studied_on) && *record.studied_on == today) {
    return std::nullopt;
  }
  return ReminderNote{
      .summary = filled_in(due == 1 ? record.texts.one : record.texts.other, due),
      .body = record.texts.body,
      .action = record.texts.action,
  };
}

std::string reminder_timer_unit(TimeOfDay time) {
  return "[Unit]\n"
         "Description=Verbolt daily reminder\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=*-*-* " +
         time_of_day_text(time) +
         ":00\n"
         "AccuracySec=1min\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string reminder_service_unit(const std::filesystem::path& program,
                                  const std::optional<std::filesystem::path>& data_home) {
  std::string unit =
      "[Unit]\n"
      "Description=Verbolt daily reminder\n"
      "\n"
      "[Service]\n"
      "Type=oneshot\n"
      "ExecStart=" +
      unit_quoted(program.string(), true) + " " + std::string(kRemindFlag) + "\n";
  // Quoted as a whole, so a path with spaces stays one assignment. systemd expands no variables in
  // Environment=, hence false here and true for ExecStart=.
  if (data_home) {
    unit += "Environment=" + unit_quoted("XDG_DATA_HOME=" + data_home->string(), false) + "\n";
  }
  // The window the learner opens from the notification outlives this run; by default the
  // manager would end it with the run's other processes.
  unit += "KillMode=process\n";
  return unit;
}

}  // namespace verbolt
