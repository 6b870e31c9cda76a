/*
 * Checks the parts behind a daily study reminder: reading a time of day, counting due phrases in a
 * stored document, deciding on a note, storing the record and writing the systemd units. The
 * current time or day is passed in as a value, so results do not depend on the clock. Most tests
 * walk a table in which an empty optional stands for input that must be refused. The unit
 * directory test is the one that changes the environment.
 */
#include "verbolt/daily_reminder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scoped_environment.hpp"
#include "verbolt/user_timer.hpp"

namespace verbolt {
namespace {

TEST(TimeOfDay, ReadsWhatATimeFieldGivesAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<TimeOfDay> time;
  };
  // The accepted form is exactly two digits, a colon and two digits, from 00:00 to 23:59. "7:05"
  // fails for its missing zero and " 7:05" for the space, though both have a readable time in
  // them.
  const Case cases[] = {
      {"00:00", TimeOfDay{0, 0}}, {"07:05", TimeOfDay{7, 5}}, {"23:59", TimeOfDay{23, 59}},
      {"24:00", std::nullopt},    {"12:60", std::nullopt},    {"7:05", std::nullopt},
      {"07:05:00", std::nullopt}, {"07-05", std::nullopt},    {"", std::nullopt},
      {"ab:cd", std::nullopt},    {" 7:05", std::nullopt},
  };
  for (const auto& [text, time] : cases) {
    const auto parsed = parse_time_of_day(text);
    ASSERT_EQ(parsed.has_value(), time.has_value()) << text;
    if (!time) continue;
    EXPECT_EQ(*parsed, *time) << text;
    // Writing the time back must give the same text, so 7 and 5 become "07:05" with their zeros.
    EXPECT_EQ(time_of_day_text(*parsed), text);
  }
}

TEST(DuePhraseCount, CountsBothModesByTheModelsDueRule) {
  constexpr std::int64_t kNow = 1'000'000;
  struct Case {
    const char* document;
    std::optional<std::size_t> due;
  };
  // Zero and no value differ: 0 means a readable document with nothing due, no value means the
  // document or its progress table has the wrong shape. A single odd record does not spoil the
  // document, it counts as due.
  const Case cases[] = {
      {R"({})", 0},
      {R"({"word_progress":{}})", 0},
      {R"({"word_progress":{"a":{"lvl":1,"next":999999},"b":{"lvl":2,"next":1000001}}})", 1},
      // Due exactly at its time.
      {R"({"word_progress":{"a":{"lvl":1,"next":1000000}}})", 1},
      // A phrase due in every mode counts in each.
      {R"({"word_progress":{"a":{"lvl":1,"next":5}},"word_progress_write":{"a":{"lvl":1,"next":5}},"word_progress_listen":{"a":{"lvl":1,"next":5}}})",
       3},
      // A record without a usable time reads its time as 0, as the model does.
      {R"({"word_progress":{"a":{"lvl":1},"b":{"next":"soon"},"c":7}})", 3},
      // Sessions and the deck order are no phrases.
      {R"({"vb_session:smalltalk:10:flash":{"cardIds":["a"]},"vb_deck_order":{"x":0}})", 0},
      {R"({"word_progress":[]})", std::nullopt},
      {R"([])", std::nullopt},
      {R"({"word_progress":{"a":)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [document, due] : cases) {
    const auto counted = due_phrase_count(document, kNow);
    ASSERT_EQ(counted.has_value(), due.has_value()) << document;
    if (due) {
      EXPECT_EQ(*counted, *due) << document;
    }
  }
}

TEST(UtcDay, ChangesAtMidnightUtc) {
  EXPECT_EQ(utc_day(0), "1970-01-01");
  // 951782400 is exactly 11016 days of 86400 seconds, so one second less still belongs to the day
  // before.
  EXPECT_EQ(utc_day(951'782'399), "2000-02-28");  // 23:59:59
  EXPECT_EQ(utc_day(951'782'400), "2000-02-29");  // a leap day, 00:00:00
  EXPECT_EQ(utc_day(1'782'950'400), "2026-07-02");
}

// The text for several phrases names the count twice, so replacing just the first placeholder
// would show up in the tests.
ReminderRecord record_studied_on(std::optional<std::string> day) {
  return ReminderRecord{
      .time = {19, 0},
      .studied_on = std::move(day),
      .texts = {"{count} phrase due", "{count} phrases due, {count}!", "Keep on", "Open"}};
}

TEST(ReminderNote, NoneWhenNothingIsDueOrTheDayIsStudied) {
  EXPECT_FALSE(reminder_note(record_studied_on(std::nullopt), 0, "2027-01-05"));
  EXPECT_FALSE(reminder_note(record_studied_on("2027-01-05"), 12, "2027-01-05"));
  // Only a studied day equal to today holds the note back. A day before or after it, or text that
  // is no date, counts as not studied today.
  for (const auto* day : {"2027-01-04", "2027-01-06", "not a day", ""}) {
    EXPECT_TRUE(reminder_note(record_studied_on(day), 12, "2027-01-05")) << day;
  }
  EXPECT_TRUE(reminder_note(record_studied_on(std::nullopt), 1, "2027-01-05"));
}

TEST(ReminderNote, FillsTheCountIntoTheTextOfItsNumber) {
  const auto one = reminder_note(record_studied_on(std::nullopt), 1, "2027-01-05");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->summary, "1 phrase due");
  const auto many = reminder_note(record_studied_on(std::nullopt), 12, "2027-01-05");
  ASSERT_TRUE(many);
  // A count of 12 takes the text for several phrases and fills in both places, while 1 above takes
  // the text for one.
  EXPECT_EQ(many->summary, "12 phrases due, 12!");
  EXPECT_EQ(many->action, record_studied_on(std::nullopt).texts.action);
}

TEST(ReminderRecord, ReadsBackWhatItWrites) {
  for (const auto& studied :
       {std::optional<std::string>(), std::optional<std::string>("2027-01-05")}) {
    ReminderRecord record = record_studied_on(studied);
    // Quotes, a backslash and a letter outside ASCII would break or change the stored text if it
    // were not escaped and read back properly.
    record.texts.other = "\"quoted\" \\ ü {count}";
    const auto read = parse_reminder_record(reminder_record_text(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->time, record.time);
    EXPECT_EQ(read->studied_on, record.studied_on);
    EXPECT_EQ(read->texts.other, record.texts.other);
    EXPECT_EQ(read->texts.action, record.texts.action);
  }
}

TEST(ReminderRecord, RefusesAnyOtherShape) {
  // A valid set of texts, so that the cases using it fail for their time or studied day and for
  // nothing else.
  const char* texts = R"("texts":{"one":"a","other":"b","body":"c","action":"d"})";
  const std::string bad[] = {
      "",
      "[]",
      "{",
      std::string(R"({"time":"25:00",)") + texts + "}",
      std::string(R"({"time":1900,)") + texts + "}",
      std::string(R"({"time":"19:00","studiedOn":20270105,)") + texts + "}",
      R"({"time":"19:00"})",
      R"({"time":"19:00","texts":{"one":"a","other":"b","body":"c"}})",
      R"({"time":"19:00","texts":{"one":"a","other":"b","body":"c","action":""}})",
      R"({"time":"19:00","texts":{"one":"a","other":2,"body":"c","action":"d"}})",
  };
  for (const auto& text : bad) EXPECT_FALSE(parse_reminder_record(text)) << text;
  // A null studied day is allowed and means none, unlike the number refused above.
  EXPECT_TRUE(
      parse_reminder_record(std::string(R"({"time":"19:00","studiedOn":null,)") + texts + "}"));
}

TEST(ReminderUnits, QuoteWhatTheManagerWouldExpand) {
  // In a systemd command line a percent sign starts a specifier and a dollar sign a variable, so
  // both are doubled. The quoted path keeps its space, and inner quotes get a backslash:
  // 50%$HOME"v" becomes 50%%$$HOME\"v\".
  const std::string service =
      reminder_service_unit("/opt/my apps/50%$HOME\"v\".bin", std::filesystem::path("/d/%h"));
  EXPECT_NE(service.find("ExecStart=\"/opt/my apps/50%%$$HOME\\\"v\\\".bin\" --remind\n"),
            std::string::npos)
      << service;
  // Environment= expands specifiers but no variables.
  EXPECT_NE(service.find("Environment=\"XDG_DATA_HOME=/d/%%h\"\n"), std::string::npos) << service;
  // Without a data directory to pass on, the unit must have no Environment line at all.
  EXPECT_EQ(reminder_service_unit("/usr/bin/verbolt", std::nullopt).find("Environment="),
            std::string::npos);
  EXPECT_NE(reminder_timer_unit({7, 5}).find("OnCalendar=*-*-* 07:05:00\n"), std::string::npos);
}

TEST(UserUnitDirectory, FollowsTheXdgConfigRule) {
  testing::ScopedEnvironment home("HOME", "/home/learner");
  {
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", "/elsewhere");
    EXPECT_EQ(user_unit_directory(), std::filesystem::path("/elsewhere/systemd/user"));
  }
  {
    // The XDG rules have a relative path ignored, so the result falls back to .config below HOME.
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(user_unit_directory(), std::filesystem::path("/home/learner/.config/systemd/user"));
  }
}

}  // namespace
}  // namespace verbolt
