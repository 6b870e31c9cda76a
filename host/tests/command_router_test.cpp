/*
 * Drives a CommandRouter through dispatch, with a fake window in place of the real one and a queue
 * in place of the main thread. A test decides when posted tasks run, so it can tell a reply that
 * was given at once from one that waits in the queue. The fixture's call does one command from
 * start to finish, while ReplyLog keeps the order of several that overlap. The lifetime tests
 * build the router in an inner block and look at the queue after it is destroyed.
 */
#include "verbolt/command_router.hpp"

#include <gtest/gtest.h>

#include <future>

#include "fake_window.hpp"
#include "loopback_server.hpp"
#include "queued_main_thread.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt {
namespace {

using testing::QueuedMainThread;

// A data directory of the test's own, removed afterwards.
class ScopedDataHome {
 public:
  // The process id keeps parallel runs apart, but two objects alive in the same process would
  // share one directory. Nothing is created here.
  ScopedDataHome()
      : home_(std::filesystem::temp_directory_path() /
              ("verbolt-router-" + std::to_string(::getpid()))) {}
  // remove_all accepts a path that does not exist, so a test that wrote no file ends without an
  // error.
  ~ScopedDataHome() { std::filesystem::remove_all(home_); }
  std::filesystem::path directory() const { return home_ / "com.verbolt.desktop"; }

 private:
  std::filesystem::path home_;
};

// The order of the members matters. data_home_ comes first because context_ takes its directory,
// and router_ comes last so that it is destroyed before the queue and the window it was given. The
// directory is removed at the very end.
class CommandRouterTest : public ::testing::Test {
 protected:
  // Dispatches and returns the reply, running posted tasks until it arrives.
  CommandResult call(std::string_view command, const Json& args) {
    // Empty until the reply arrives, which is what the loop below waits for. A reply given inside
    // dispatch fills it at once and no task is run.
    std::optional<CommandResult> result;
    int replies = 0;
    // The last argument, a callback that takes Json, is ignored throughout these tests.
    router_.dispatch(
        command, args,
        [&](CommandResult r) {
          result = std::move(r);
          ++replies;
        },
        [](const Json&) {});
    while (!result) main_thread_.run_next();
    // Catches a handler that calls its reply twice in the same step, which the optional alone
    // would hide by keeping just the last result.
    EXPECT_EQ(replies, 1);
    return *result;
  }

  ScopedDataHome data_home_;
  AppContext context_{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app",
                      nullptr,   {},      data_home_.directory()};
  QueuedMainThread main_thread_;
  testing::FakeWindow window_;
  CommandRouter router_{context_, main_thread_, window_};
};

TEST_F(CommandRouterTest, AnswersTheVersion) {
  EXPECT_EQ(call("get_app_version", Json::object()).value(), "1.0.6");
  // A null argument value does as well as an empty object for a command that needs no arguments.
  EXPECT_EQ(call("get_app_version", Json()).value(), "1.0.6");
}

TEST_F(CommandRouterTest, PassesTheSizeToTheWindowUnchanged) {
  // A command with nothing to return answers with JSON null, which is a success and not an error.
  EXPECT_EQ(call("resize_window", {{"width", 1200}, {"height", 900}}).value(), Json(nullptr));
  // Both ends of the accepted range, 0 and 2^32 - 1. The window must receive them as they are,
  // without clamping.
  EXPECT_EQ(call("resize_window", {{"width", 0}, {"height", 4294967295u}}).value(), Json(nullptr));
  EXPECT_EQ(window_.resizes, (decltype(window_.resizes){{1200, 900}, {0, 4294967295u}}));

  // Makes the fake window refuse. Its text must come back as the whole error message, with no
  // prefix from the router.
  window_.resize_answer = std::unexpected("no main window");
  EXPECT_EQ(call("resize_window", {{"width", 1}, {"height", 1}}).error().message, "no main window");
}

TEST_F(CommandRouterTest, RefusesUnknownCommandsAndBadArgumentsWithoutRunningAHandler) {
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // The refused value follows this text. Numbers are printed as they were sent, such as -1 or
  // 1200.5, while a string is reported by its kind, "text", and not by its contents.
  const std::string size_error = "expected a whole number from 0 to 4294967295, found ";
  // 4294967296 is one above the largest accepted size. Where null arguments leave out both sizes,
  // the error names width, so width is checked before height.
  const std::vector<Case> cases{
      {"read_data_fil", {{"filename", "a"}}, "command read_data_fil not found"},
      {"", Json::object(), "command  not found"},
      {"resize_window",
       {{"width", -1}, {"height", 900}},
       "invalid args \"width\" for command \"resize_window\": " + size_error + "-1"},
      {"resize_window",
       {{"width", 1200.5}, {"height", 900}},
       "invalid args \"width\" for command \"resize_window\": " + size_error + "1200.5"},
      {"resize_window",
       {{"width", 4294967296u}, {"height", 900}},
       "invalid args \"width\" for command \"resize_window\": " + size_error + "4294967296"},
      {"resize_window",
       {{"width", "1200"}, {"height", 900}},
       "invalid args \"width\" for command \"resize_window\": " + size_error + "text"},
      {"resize_window",
       {{"width", 1200}},
       "invalid args \"height\" for command \"resize_window\": missing required key"},
      {"resize_window", Json(),
       "invalid args \"width\" for command \"resize_window\": missing required key"},
      {"read_data_file", Json::object(),
       "invalid args \"filename\" for command \"read_data_file\": missing required key"},
      {"read_data_file",
       {{"filename", 3}},
       "invalid args \"filename\" for command \"read_data_file\": expected text, found a number"},
      {"write_data_file",
       {{"filename", "a.json"}},
       "invalid args \"contents\" for command \"write_data_file\": missing required key"},
      {"write_data_file",
       {{"filename", "a.json"}, {"contents", nullptr}},
       "invalid args \"contents\" for command \"write_data_file\": expected text, found null"},
      {"http_get",
       {{"url", Json::array()}},
       "invalid args \"url\" for command \"http_get\": expected text, found an array"},
      {"http_post",
       {{"url", "http://127.0.0.1:1/"}},
       "invalid args \"body\" for command \"http_post\": missing required key"},
      {"open_url",
       {{"url", true}},
       "invalid args \"url\" for command \"open_url\": expected text, found a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(call(c.command, c.args).error().message, c.error);
  }
  // Several cases carry one good size and one bad one, so an empty list shows that the window is
  // not called until both have passed.
  EXPECT_TRUE(window_.resizes.empty());
  EXPECT_EQ(main_thread_.pending(), 0u);
}

// Points the data directory at a fresh temporary directory for the life of the object.
// Collects the replies of several dispatches, in the order the main thread receives them.
struct ReplyLog {
  // The reply keeps a pointer to this log, so the log must stay in place and outlive every reply
  // that can still run.
  Reply reply_for(int id) {
    return [this, id](CommandResult result) { entries.emplace_back(id, std::move(result)); };
  }
  // Pairs the id given at dispatch with the result. The position in the vector is the order of
  // arrival.
  std::vector<std::pair<int, CommandResult>> entries;
};

// The file name is fixed so that writes in a row all replace the same file and the last one can be
// recognised by its contents.
Json write_args(const std::string& contents) {
  return {{"filename", "app_data.json"}, {"contents", contents}};
}

TEST_F(CommandRouterTest, DataFileCommandsRunInOrderAndReplyOnTheMainThread) {
  ::testing::internal::CaptureStderr();
  ReplyLog log;
  router_.dispatch("write_data_file", write_args("{\"streak\":1}"), log.reply_for(0),
                   [](const Json&) {});
  // Sent before the write has answered. It can return the new contents only if the two commands
  // run one after the other.
  router_.dispatch("read_data_file", {{"filename", "app_data.json"}}, log.reply_for(1),
                   [](const Json&) {});
  EXPECT_TRUE(log.entries.empty());  // nothing answers before the main thread runs the replies
  main_thread_.run_next();
  main_thread_.run_next();
  const std::string paths = ::testing::internal::GetCapturedStderr();

  // Stops the test here if a reply is lacking, since the lines below index both entries.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].first, 0);
  EXPECT_EQ(log.entries[0].second.value(), Json(nullptr));
  EXPECT_EQ(log.entries[1].first, 1);
  // The file comes back as one JSON string holding its text, not as a parsed object.
  EXPECT_EQ(log.entries[1].second.value(), "{\"streak\":1}");
  EXPECT_NE(paths.find("[write_data_file] path: \""), std::string::npos) << paths;
  EXPECT_NE(paths.find("[read_data_file] path: \""), std::string::npos) << paths;
  EXPECT_EQ(main_thread_.pending(), 0u);
}

TEST_F(CommandRouterTest, WritesInARowLeaveTheLastContents) {
  ::testing::internal::CaptureStderr();
  // Each write stores its own number, so ids 0 to 39 are the writes and the read gets id 40. With
  // 41 replies in order, the read must return "39".
  constexpr int kWrites = 40;
  ReplyLog log;
  for (int i = 0; i < kWrites; ++i) {
    router_.dispatch("write_data_file", write_args(std::to_string(i)), log.reply_for(i),
                     [](const Json&) {});
  }
  router_.dispatch("read_data_file", {{"filename", "app_data.json"}}, log.reply_for(kWrites),
                   [](const Json&) {});
  while (log.entries.size() < kWrites + 1) main_thread_.run_next();
  ::testing::internal::GetCapturedStderr();

  for (int i = 0; i <= kWrites; ++i) EXPECT_EQ(log.entries[i].first, i);
  EXPECT_EQ(log.entries.back().second.value(), std::to_string(kWrites - 1));
  EXPECT_EQ(main_thread_.pending(), 0u);
}

TEST_F(CommandRouterTest, BlockingCommandsReplyThroughTheMainThread) {
  std::optional<CommandResult> result;
  // A file address is refused, so the test opens nothing on the machine it runs on.
  router_.dispatch(
      "open_url", {{"url", "file:///etc/passwd"}}, [&](CommandResult r) { result = std::move(r); },
      [](const Json&) {});
  EXPECT_FALSE(result.has_value());
  main_thread_.run_next();  // the worker's reply arrives only as a posted task
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->error().message.starts_with("open: refused")) << result->error().message;

  // This failure comes from the request itself, hence the "request: " prefix in place of "invalid
  // args": the argument is text, and that is all the argument check asks for.
  EXPECT_TRUE(
      call("http_get", {{"url", "not an address"}}).error().message.starts_with("request: "));
}

TEST(CommandRouterLifetime, AWorkerFinishingAfterTheRouterIsGonePostsNothing) {
  // The server holds its answer until this promise is set, which happens after the router is
  // destroyed. A router destructor that waited for its worker would therefore hang the test.
  std::promise<void> release;
  // Shared, because the handler is a copyable function that may be called more than once, and a
  // plain future can be neither copied nor read twice.
  std::shared_future<void> released = release.get_future().share();
  testing::LoopbackServer server([released](const testing::HttpRequest&) {
    released.wait();
    return testing::HttpResponse{200, "", "late"};
  });
  AppContext context{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app", nullptr, {}};
  QueuedMainThread main_thread;
  testing::FakeWindow window;
  // A token captured by the reply. Its use count shows when the last copy of the reply has been
  // destroyed, without any signal from the worker.
  auto reply_alive = std::make_shared<int>(0);
  std::weak_ptr<int> reply_watch = reply_alive;
  {
    CommandRouter router(context, main_thread, window);
    router.dispatch(
        "http_get", {{"url", server.url("/slow")}},
        [reply_alive](CommandResult) { ADD_FAILURE() << "reply after teardown"; },
        [](const Json&) {});
  }
  // The test's own copy has to go first, or the weak pointer would never expire and the loop below
  // would not end.
  reply_alive.reset();
  release.set_value();
  // The worker owns the last copy of the reply; it is gone once the worker has finished.
  while (!reply_watch.expired()) std::this_thread::yield();
  EXPECT_EQ(main_thread.pending(), 0u);
}

TEST(CommandRouterLifetime, QueuedDataFileWorkFinishesWithoutRepliesAfterTheRouterIsGone) {
  // Declared before the router so that the directory is still there while queued saves finish, and
  // is removed last.
  ScopedDataHome data_home;
  AppContext context{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app",
                     nullptr,   {},      data_home.directory()};
  QueuedMainThread main_thread;
  testing::FakeWindow window;
  constexpr int kWrites = 20;
  ReplyLog log;
  ::testing::internal::CaptureStderr();
  {
    CommandRouter router(context, main_thread, window);
    for (int i = 0; i < kWrites; ++i) {
      // Nothing runs the main thread's queue in this block, so no reply can reach the log before
      // the router is gone.
      router.dispatch("write_data_file", write_args(std::to_string(i)), log.reply_for(i),
                      [](const Json&) {});
    }
  }

  // Replies posted before the teardown may still run, in order; nothing is posted after it.
  const std::size_t posted = main_thread.pending();
  while (main_thread.pending() > 0) main_thread.run_next();
  // Each task left in the queue must deliver exactly one reply. How many there are depends on how
  // far the saves had come, so no fixed number is expected.
  EXPECT_EQ(log.entries.size(), posted);
  // The ids must run from 0 without a gap: if three replies were posted, they belong to writes 0,
  // 1 and 2.
  for (std::size_t i = 0; i < log.entries.size(); ++i)
    EXPECT_EQ(log.entries[i].first, static_cast<int>(i));
  // The queued saves were still carried out.
  EXPECT_EQ(read_data_file(context.data_dir, "app_data.json").value(), std::to_string(kWrites - 1));
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace verbolt

namespace verbolt {
namespace {

TEST_F(CommandRouterTest, BacksUpTheDataFilesBeforeAResetOrImportAndRefusesOtherReasons) {
  ::testing::internal::CaptureStderr();
  // There has to be a file to copy, or the check for app_data.json in the backup folder would have
  // nothing to find.
  ASSERT_TRUE(call("write_data_file", write_args("{\"keep\":1}")).has_value());
  ::testing::internal::GetCapturedStderr();
  for (const std::string reason : {"reset", "import"}) {
    const auto answer = call("backup_data_files", {{"reason", reason}});
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    const std::string folder = answer->at("folder").get<std::string>();
    EXPECT_NE(folder.find("-before-" + reason + "-"), std::string::npos) << folder;
    const auto copy = data_home_.directory() / "backups" / folder / "app_data.json";
    EXPECT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
  }
  // An unknown word, a value of the wrong type and a missing key all have to fail as bad
  // arguments, with the same start of the message.
  for (const Json& args : {Json{{"reason", "daily"}}, Json{{"reason", 1}}, Json::object()}) {
    const auto refused = call("backup_data_files", args);
    ASSERT_FALSE(refused.has_value()) << args.dump();
    EXPECT_TRUE(refused.error().message.starts_with(
        "invalid args \"reason\" for command \"backup_data_files\""))
        << refused.error().message;
  }
}

}  // namespace
}  // namespace verbolt
