// The history files: appends flushed whole, this computer's copy in the sync folder brought up
// to date, and the other computers' files read, through the functions and the commands.

#include "verbolt/history_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fake_window.hpp"
#include "queued_main_thread.hpp"
#include "scoped_environment.hpp"
#include "verbolt/command_router.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unformatted, so newlines and broken UTF-8 arrive as they are. A file that cannot
// be opened gives an empty string.
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is in the file when the function returns.
void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

ino_t inode_of(const fs::path& path) {
  // Zeroed first, so a failed stat answers 0 instead of a leftover value.
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

// Gives each test an empty folder of its own, with "data" as the program's data folder and "sync"
// as the shared one. The process id in the name keeps test programs running side by side apart,
// and the removal before creation clears what an earlier process with the same id may have left.
class HistoryFilesTest : public ::testing::Test {
 protected:
  HistoryFilesTest()
      : directory_(fs::temp_directory_path() / ("verbolt-history-" + std::to_string(::getpid()))) {
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "data");
    fs::create_directories(directory_ / "sync");
    context_.data_dir = directory_ / "data";
  }
  ~HistoryFilesTest() override { fs::remove_all(directory_); }

  // Runs one command to its answer and returns it; events are dropped. The callback writes to a
  // local variable, so the function has to keep running queued main thread work until the answer
  // is there. A command that answers only when something else happens, such as a watch, would keep
  // it waiting here.
  CommandResult call(std::string_view command, const Json& args,
                     const std::function<void()>& learner = {}) {
    std::optional<CommandResult> result;
    router_.dispatch(
        command, args, [&](CommandResult r) { result = std::move(r); }, [](const Json&) {});
    // The learner acts once, directly after the dispatch, so a command that shows a dialog must
    // have opened it by then. A command that has already answered skips this.
    if (!result && learner) learner();
    while (!result) main_thread_.run_next();
    return *result;
  }

  // Declared ahead of the router, so it is in force before the router is built and until after it
  // is destroyed.
  testing::ScopedEnvironment no_stand_in_{"VERBOLT_TEST_CHOOSER_FOLDER", nullptr};
  fs::path directory_;
  AppContext context_{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app",
                      nullptr,   {}};
  testing::QueuedMainThread main_thread_;
  testing::FakeWindow window_;
  // Must stay below the three members it is built from: members are initialised in the order of
  // their declaration.
  CommandRouter router_{context_, main_thread_, window_};
};

TEST_F(HistoryFilesTest, AppendsLinesAndCutsOffATornLastLineFirst) {
  const fs::path file = directory_ / "history.jsonl";
  ASSERT_TRUE(append_history_lines(file, "a\n").has_value());
  ASSERT_TRUE(append_history_lines(file, "b\nc\n").has_value());
  EXPECT_EQ(contents_of(file), "a\nb\nc\n");
  // The program killed halfway through a line, within a character: the piece goes, and the
  // file is text again.
  std::ofstream(file, std::ios::app) << "{\"k\":\"P\xc3";
  ASSERT_TRUE(append_history_lines(file, "d\n").has_value());
  EXPECT_EQ(contents_of(file), "a\nb\nc\nd\n");
  // Nothing to append: only the repair.
  std::ofstream(file, std::ios::app) << "{\"c\":";
  ASSERT_TRUE(append_history_lines(file, "").has_value());
  EXPECT_EQ(contents_of(file), "a\nb\nc\nd\n");
  // A whole file of one torn line.
  const fs::path torn = directory_ / "torn.jsonl";
  // With no newline anywhere, the cut goes back to the start of the file and only the new line is
  // left.
  std::ofstream(torn) << "{\"c\":";
  ASSERT_TRUE(append_history_lines(torn, "e\n").has_value());
  EXPECT_EQ(contents_of(torn), "e\n");
}

TEST_F(HistoryFilesTest, AnAppendInAMissingFolderTellsWhy) {
  // The parent folder is not created by the append; its absence comes back as a problem the caller
  // can tell apart.
  const auto appended = append_history_lines(directory_ / "gone" / "history.jsonl", "a\n");
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().problem, HistoryProblem::missing);
}

// The inode tells the two ways of publishing apart: the same number means the copy was extended or
// left alone, another means a new file took its place. The contents must equal the source either
// way.
TEST_F(HistoryFilesTest, PublishingAppendsWhatTheCopyLacksAndReplacesACopyThatDiffers) {
  const fs::path source = directory_ / "history.jsonl";
  const fs::path copy = directory_ / "sync" / "copy.jsonl";
  struct Case {
    const char* name;
    std::optional<std::string> copy_before;
    bool same_inode;
  };
  // "line one\nline t" is byte for byte a beginning of the source, yet it must be replaced: only a
  // copy that ends in a whole line is continued. A copy longer than the source is replaced too,
  // since appending could not shorten it.
  const Case cases[] = {
      {"no copy yet", std::nullopt, false},
      {"a beginning of the source", "line one\n", true},
      {"the same", "line one\nline two\n", true},
      {"a torn last line", "line one\nline t", false},
      {"an older copy of another history", "other\n", false},
      {"longer than the source (the source compacted)", "line one\nline two\nline three\n", false},
  };
  write(source, "line one\nline two\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(copy);
    if (c.copy_before) write(copy, *c.copy_before);
    // 0 stands for no copy; a real file's inode differs from it, so the first case counts as a new
    // file.
    const ino_t before = c.copy_before ? inode_of(copy) : 0;
    ASSERT_TRUE(publish_history_copy(source, copy).has_value());
    EXPECT_EQ(contents_of(copy), "line one\nline two\n");
    EXPECT_EQ(inode_of(copy) == before, c.same_inode);
  }
}

TEST_F(HistoryFilesTest, ReadsTheOtherFilesButNotItsOwnHiddenOnesOrFolders) {
  const fs::path folder = directory_ / "sync";
  write(folder / "own.jsonl", "mine\n");
  write(folder / "other.jsonl", "theirs\n");
  write(folder / ".syncthing.other.jsonl.tmp", "partial");
  // These bytes are not valid UTF-8. The file is still listed, with a problem in place of usable
  // text, so one bad file does not hide the others.
  write(folder / "bad.jsonl", "\xff\xfe");
  fs::create_directories(folder / ".stfolder");
  // A folder with the right ending shows that the name alone does not make an entry a history
  // file.
  fs::create_directories(folder / "sub.jsonl");
  auto files = read_history_folder(folder, "own.jsonl");
  ASSERT_TRUE(files.has_value());
  // Stops before the indexing below if the count is wrong. The positions also fix the order: by
  // name, "bad" before "other".
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].name, "bad.jsonl");
  EXPECT_EQ((*files)[0].problem, HistoryProblem::not_text);
  EXPECT_EQ((*files)[1].name, "other.jsonl");
  EXPECT_EQ((*files)[1].text, "theirs\n");
  EXPECT_FALSE((*files)[1].problem.has_value());
}

// Follows one line along its whole way: into history.jsonl in the data folder, from there into the
// sync folder under the computer's name, then a read that leaves that copy out and returns the
// other computer's file.
TEST_F(HistoryFilesTest, CommandsAppendPublishAndReadThroughTheSyncFolder) {
  const std::string sync = (directory_ / "sync").string();
  ASSERT_TRUE(call("append_history", {{"lines", "{\"s\":1}\n"}}).has_value());
  EXPECT_EQ(contents_of(directory_ / "data" / "history.jsonl"), "{\"s\":1}\n");
  EXPECT_EQ(call("publish_history", {{"folder", sync}, {"computer", "aaaa1111"}}).value(),
            (Json{{"ok", true}}));
  EXPECT_EQ(contents_of(directory_ / "sync" / "Verbolt" / "aaaa1111.jsonl"), "{\"s\":1}\n");
  // Relies on the publish above having made the "Verbolt" folder; write() does not create folders.
  write(directory_ / "sync" / "Verbolt" / "bbbb2222.jsonl", "{\"s\":7}\n");
  const Json read =
      call("read_sync_histories", {{"folder", sync}, {"computer", "aaaa1111"}}).value();
  EXPECT_EQ(
      read,
      (Json{{"ok", true},
            {"files", Json::array({Json{{"name", "bbbb2222.jsonl"}, {"text", "{\"s\":7}\n"}}})}}));
}

TEST_F(HistoryFilesTest, ASyncFolderThatIsNotThereIsAnAnswerNotAFailure) {
  const std::string gone = (directory_ / "unmounted").string();
  for (const char* command : {"publish_history", "read_sync_histories", "watch_sync_folder"}) {
    SCOPED_TRACE(command);
    // The command succeeds as a call and says "ok": false inside its answer, so a caller can treat
    // an absent share as a normal state and not as an error.
    const auto answer = call(command, {{"folder", gone}, {"computer", "aaaa1111"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->at("ok"), false);
    EXPECT_EQ(answer->at("problem"), "missing");
  }
  // Never made again by the program: it may be a share not mounted yet.
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(HistoryFilesTest, RefusesArgumentsThatCouldReachElsewhere) {
  const std::string sync = (directory_ / "sync").string();
  // In order: a folder that is not absolute, a computer name that climbs out of the folder, one of
  // five characters where the accepted ones here have eight, and one in capitals.
  const Json bad[] = {
      {{"folder", "relative/path"}, {"computer", "aaaa1111"}},
      {{"folder", sync}, {"computer", "../../etc"}},
      {{"folder", sync}, {"computer", "short"}},
      {{"folder", sync}, {"computer", "UPPERCASE1"}},
  };
  for (const Json& args : bad) {
    SCOPED_TRACE(args.dump());
    EXPECT_FALSE(call("publish_history", args).has_value());
  }
  // Lines must end in a newline, or the next append would take the text for a torn line and cut it
  // off.
  EXPECT_FALSE(call("append_history", {{"lines", "no newline"}}).has_value());
  // The file argument does not accept just any name in the data folder: "app_data.json" is
  // refused, while "history-others.jsonl" below is taken.
  EXPECT_FALSE(call("append_history", {{"lines", "a\n"}, {"file", "app_data.json"}}).has_value());
  EXPECT_TRUE(
      call("append_history", {{"lines", "a\n"}, {"file", "history-others.jsonl"}}).has_value());
}

TEST_F(HistoryFilesTest, TheFolderDialogAnswersTheChosenFolderOrNothing) {
  // The lambda runs after the dispatch has stored the dialog's callback in window_. Answering
  // takes that callback out, so the second dialog needs a call of its own.
  EXPECT_EQ(
      call("choose_sync_folder", Json::object(), [&] { window_.answer(fs::path("/media/share")); })
          .value(),
      (Json{{"chosen", true}, {"folder", "/media/share"}}));
  EXPECT_EQ(
      call("choose_sync_folder", Json::object(), [&] { window_.answer(FileChoice(std::nullopt)); })
          .value(),
      (Json{{"chosen", false}}));
}

TEST_F(HistoryFilesTest, AWatchTellsEachChangeOfTheOthersFilesUntilStopped) {
  const std::string sync = (directory_ / "sync").string();
  std::optional<CommandResult> result;
  int changes = 0;
  // Dispatched directly because a watch answers when it is stopped, and call() would wait for that
  // answer. The first callback gets the final result, the second each change.
  router_.dispatch(
      "watch_sync_folder", {{"folder", sync}, {"computer", "aaaa1111"}},
      [&](CommandResult r) { result = std::move(r); },
      [&](const Json& event) {
        EXPECT_EQ(event, (Json{{"changed", true}}));
        ++changes;
      });
  // Made after the watch began, then a file delivered the way a sync service does: written
  // under a hidden name, renamed into place.
  const auto wait_for_change = [&](int count) {
    // Waits for at most 500 turns; with nothing queued each turn sleeps 10 ms, so a missing event
    // ends the wait after about five seconds and the checks below fail instead of hanging.
    for (int turn = 0; turn < 500 && changes < count; ++turn) {
      if (main_thread_.pending() > 0) {
        main_thread_.run_next();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  };
  fs::create_directories(directory_ / "sync" / "Verbolt");
  wait_for_change(1);
  ASSERT_GE(changes, 1);
  // One action may be told more than once, so the count is compared with its value before the next
  // action and not with a fixed number.
  const int before = changes;
  write(directory_ / "sync" / "Verbolt" / ".syncthing.bbbb2222.jsonl.tmp", "{}\n");
  fs::rename(directory_ / "sync" / "Verbolt" / ".syncthing.bbbb2222.jsonl.tmp",
             directory_ / "sync" / "Verbolt" / "bbbb2222.jsonl");
  wait_for_change(before + 1);
  EXPECT_GT(changes, before);
  // Its own file's changes are not told (given a while to arrive if they were).
  const int with_others = changes;
  std::ofstream(directory_ / "sync" / "Verbolt" / "aaaa1111.jsonl", std::ios::app) << "{}\n";
  // Thirty turns of 10 ms give an unwanted event at least 300 ms to show up.
  for (int turn = 0; turn < 30; ++turn) {
    while (main_thread_.pending() > 0) main_thread_.run_next();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(changes, with_others);
  // The watch is still running here. Stopping it is a separate command with its own answer, after
  // which the first command gets its result too.
  EXPECT_FALSE(result.has_value());
  ASSERT_TRUE(call("stop_watching_sync_folder", Json::object()).has_value());
  while (!result) main_thread_.run_next();
  EXPECT_EQ(result->value(), (Json{{"ok", true}}));
}

}  // namespace
}  // namespace verbolt
