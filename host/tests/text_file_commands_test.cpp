// save_text_file and open_text_file through the router, with the learner's dialog played by a
// fake window, and the file writing and reading underneath them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fake_window.hpp"
#include "queued_main_thread.hpp"
#include "scoped_environment.hpp"
#include "verbolt/command_router.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/host_message.hpp"

namespace verbolt {
namespace {

using testing::QueuedMainThread;

namespace fs = std::filesystem;

// Reads bytes as they are: binary mode and istreambuf_iterator neither translate nor skip white
// space. A file that cannot be opened gives an empty string.
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Members are built in the order declared and destroyed in reverse, so router_ comes last: it is
// given the context, main thread and window, and goes away before them. The environment variable
// is cleared before all of these exist.
class TextFileCommandsTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  TextFileCommandsTest()
      : directory_(fs::temp_directory_path() / ("verbolt-text-" + std::to_string(::getpid()))) {
    fs::create_directories(directory_);
  }
  ~TextFileCommandsTest() override { fs::remove_all(directory_); }

  // Dispatches; `learner` answers the dialog if one opened; then runs posted tasks until the
  // reply is in.
  CommandResult call(std::string_view command, const Json& args,
                     const std::function<void()>& learner = {}) {
    // The reply callback writes to this local by reference, which is sound because call does not
    // return until the reply has arrived.
    std::optional<CommandResult> result;
    router_.dispatch(
        command, args, [&](CommandResult r) { result = std::move(r); }, [](const Json&) {});
    // A command refused at once has already replied, so the learner is skipped. Otherwise the loop
    // runs posted tasks on this thread, and run_next blocks while none is queued, so a command
    // that never replies hangs the test instead of failing it.
    if (!result && learner) learner();
    while (!result) main_thread_.run_next();
    return *result;
  }

  // A stand-in choice in the environment of a test build must not answer for the fake.
  testing::ScopedEnvironment no_stand_in_{"VERBOLT_TEST_CHOOSER_FILE", nullptr};
  fs::path directory_;
  AppContext context_{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app",
                      nullptr,   {}};
  QueuedMainThread main_thread_;
  testing::FakeWindow window_;
  CommandRouter router_{context_, main_thread_, window_};
};

TEST_F(TextFileCommandsTest, SavesTheTextWhereTheLearnerChoseAndNamesTheFile) {
  const fs::path target = directory_ / "backup.json";
  // The temporary stream is closed at the end of this statement, so the old contents are on disk
  // before the command runs.
  std::ofstream(target) << "older backup";
  const auto result =
      call("save_text_file", {{"suggested_name", "verbolt-backup.json"}, {"text", "{\"ü\":1}"}},
           [&] { window_.answer(target); });
  EXPECT_EQ(window_.suggested, "verbolt-backup.json");
  // The reply names the file the learner chose, not the suggested one, and leaves out its folder.
  EXPECT_EQ(result.value(), (Json{{"saved", true}, {"name", "backup.json"}}));
  EXPECT_EQ(contents_of(target), "{\"ü\":1}");
  // Replaced whole: nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(TextFileCommandsTest, OpensTheChosenFile) {
  const fs::path source = directory_ / "backup.json";
  std::ofstream(source) << "Olá";
  EXPECT_EQ(call("open_text_file", Json::object(), [&] { window_.answer(source); }).value(),
            (Json{{"opened", true}, {"name", "backup.json"}, {"text", "Olá"}}));
}

TEST_F(TextFileCommandsTest, ACancelledDialogAnswersWithoutTouchingAnyFile) {
  // A FileChoice holding nullopt means the dialog worked and was cancelled. That is a successful
  // reply with saved or opened set to false, unlike the unexpected value used for a dialog that
  // fails to open.
  EXPECT_EQ(call("save_text_file", {{"suggested_name", "a.json"}, {"text", "x"}},
                 [&] { window_.answer(FileChoice(std::nullopt)); })
                .value(),
            (Json{{"saved", false}}));
  EXPECT_EQ(
      call("open_text_file", Json::object(), [&] { window_.answer(FileChoice(std::nullopt)); })
          .value(),
      (Json{{"opened", false}}));
  EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(TextFileCommandsTest, ADialogThatCannotOpenIsTheCommandsError) {
  EXPECT_EQ(call("open_text_file", Json::object(),
                 [&] { window_.answer(std::unexpected(std::string("no main window"))); })
                .error()
                .message,
            "no main window");
}

TEST_F(TextFileCommandsTest, RefusesBadArgumentsBeforeAnyDialog) {
  const std::string big(kMaxTextFileBytes + 1, 'a');
  // Covers missing arguments, wrong types, names that are empty or could leave the chosen folder,
  // a name with a NUL (its length of 3 is given so the byte is kept), and a text one byte over the
  // limit.
  const Json cases[] = {
      Json::object(),
      {{"suggested_name", "a.json"}},
      {{"suggested_name", 5}, {"text", "x"}},
      {{"suggested_name", ""}, {"text", "x"}},
      {{"suggested_name", "../a.json"}, {"text", "x"}},
      {{"suggested_name", ".."}, {"text", "x"}},
      {{"suggested_name", std::string("a\0b", 3)}, {"text", "x"}},
      {{"suggested_name", "a.json"}, {"text", 3}},
      {{"suggested_name", "a.json"}, {"text", big}},
  };
  for (const Json& args : cases) {
    // No learner is passed, because the refusal must arrive without any dialog to answer.
    const auto result = call("save_text_file", args);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with("invalid args \"")) << result.error().message;
    EXPECT_FALSE(window_.open) << "a dialog opened";
  }
}

TEST_F(TextFileCommandsTest, RefusesFilesThatAreNotSmallUtf8Text) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // In UTF-8, \xe1 opens a three-byte sequence and \xc3 a two-byte one, so both short files end in
  // the middle of a character. The file of control characters is exactly at the size limit, so
  // only its contents can be refused.
  const Case cases[] = {
      {"latin1.txt", "Ol\xe1", "read: the file is not UTF-8 text"},
      {"cut.txt", "Ol\xc3", "read: the file is not UTF-8 text"},
      {"large.txt", std::string(kMaxTextFileBytes + 1, 'a'),
       "read: the file is larger than 16 MiB"},
      {"controls.txt", std::string(kMaxTextFileBytes, '\x01'),
       "read: the file is not text: it holds control characters"},
      {"nul.txt", std::string("{}\0", 3),
       "read: the file is not text: it holds control characters"},
  };
  for (const Case& c : cases) {
    const fs::path file = directory_ / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    // Each file is read directly and then through the command, which must pass the same message on
    // unchanged.
    EXPECT_EQ(read_text_file(file).error(), c.error) << c.name;
    EXPECT_EQ(call("open_text_file", Json::object(), [&] { window_.answer(file); }).error().message,
              c.error);
  }
  // Within the size limit but not text: refused as such, not for a size it does not have.
  const Case not_text[] = {
      {"controls.txt", std::string(kMaxTextFileBytes, '\x01'),
       "read: the file is not text: it holds control characters"},
      {"nul.json", std::string("{\"a\":\"\0\"}", 9),
       "read: the file is not text: it holds control characters"},
  };
  for (const Case& c : not_text) {
    const fs::path file = directory_ / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(call("open_text_file", Json::object(), [&] { window_.answer(file); }).error().message,
              c.error)
        << c.name;
  }
  // Tab, carriage return and line feed are control characters that text may hold, and "\r\n" must
  // come back without being turned into "\n".
  const fs::path spaced = directory_ / "spaced.json";
  std::ofstream(spaced, std::ios::binary) << "{\t\"a\":\r\n1}";
  EXPECT_EQ(call("open_text_file", Json::object(), [&] { window_.answer(spaced); })->at("text"),
            "{\t\"a\":\r\n1}");
  // The limit is inclusive: this size is read, while one byte more was refused above.
  const fs::path exactly = directory_ / "limit.txt";
  std::ofstream(exactly, std::ios::binary) << std::string(kMaxTextFileBytes, 'a');
  EXPECT_EQ(read_text_file(exactly)->size(), kMaxTextFileBytes);
  // The text whose answer grows most still fits in a message to the page.
  const fs::path quotes = directory_ / "quotes.txt";
  std::ofstream(quotes, std::ios::binary)
      << std::string(kMaxTextFileBytes / 2, '"') << std::string(kMaxTextFileBytes / 2, '\n');
  const auto opened = call("open_text_file", Json::object(), [&] { window_.answer(quotes); });
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_LE(opened->dump().size(), kMaxMessageBytes);
  EXPECT_EQ(read_text_file(directory_).error(), "read: not a regular file");
  const fs::path pipe = directory_ / "pipe";
  // Nothing opens this pipe for writing, so an ordinary blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(read_text_file(pipe).error(), "read: not a regular file");  // and does not block
  // Only the prefix is compared here, leaving the wording of the cause open.
  EXPECT_TRUE(read_text_file(directory_ / "missing").error().starts_with("read: "));
}

TEST_F(TextFileCommandsTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path target = directory_ / "backup.json";
  std::ofstream(target) << "kept";
  // A file's name used as a folder: the temporary file cannot be made.
  const auto refused = write_text_file(target / "inner.json", "new");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("write: ")) << refused.error();
  EXPECT_EQ(contents_of(target), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
  // An oversized text is refused with the old file still whole, so the size has to be checked
  // before the target is replaced.
  EXPECT_FALSE(write_text_file(target, std::string(kMaxTextFileBytes + 1, 'a')).has_value());
  EXPECT_EQ(contents_of(target), "kept");
}

TEST_F(TextFileCommandsTest, ADialogAnsweredAfterTheRouterIsGoneAnswersNothing) {
  // Uses a router of its own, since the fixture's router_ cannot be destroyed in the middle of a
  // test.
  auto router = std::make_unique<CommandRouter>(context_, main_thread_, window_);
  bool replied = false;
  router->dispatch(
      "open_text_file", Json::object(), [&](CommandResult) { replied = true; }, [](const Json&) {});
  router.reset();
  // The window outlives the router and still holds the dialog's callback, so that callback must
  // find out that the router is gone before it uses it.
  window_.answer(FileChoice(std::nullopt));
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace verbolt
