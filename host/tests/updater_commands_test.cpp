// The plugin:updater| commands through the router: argument checks, the event channel and the
// end of the program during a download.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "fake_window.hpp"
#include "loopback_server.hpp"
#include "queued_main_thread.hpp"
#include "update_fixtures.hpp"
#include "verbolt/command_router.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::QueuedMainThread;
using testing::TarEntry;

// So the package arrives in several pieces.
std::string incompressible(std::size_t count) {
  std::string bytes(count, '\0');
  // A fixed seed gives the same bytes on every run.
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after short periods,
    // which gzip could compress.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Joins a router to a loopback server that serves both the manifest and a signed package, so a
// command runs its whole way from check to install without an outside network.
class UpdaterCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = testing::make_minisign_keys(directory_.path());
    // The random bytes follow the ELF image and do not keep the fake program from starting, so the
    // package is large and can still be installed.
    package_ = testing::make_tar({{"verbolt", TarEntry::Kind::file,
                                   testing::fake_program() + incompressible(300000), 0755}});
    // minisign signs files, so the package goes to disk; the server sends the same bytes from
    // package_, and the signature fits only while the two are equal.
    testing::write_file(directory_.path() / "package.tar.gz", package_);
    signature_ =
        testing::base64(testing::minisign_sign(keys_, directory_.path() / "package.tar.gz"));

    executable_ = directory_.path() / "app" / "verbolt";
    fs::create_directories(executable_.parent_path());
    testing::write_file(executable_, "old program");
    ::chmod(executable_.c_str(), 0755);

    // install_target aims the update at the file made above instead of at the running test binary.
    context_.updater = UpdaterSettings{
        .endpoints = {server_.url("/check?v={{current_version}}")},
        .public_key = keys_.public_key_setting(),
        .self_update = true,
        .install_target = executable_,
        .allow_insecure_transport = true,
    };
    router_.emplace(context_, main_thread_, window_);
  }

  // Has to run before the check command, because the server answers with whatever manifest_ holds
  // at that moment. Version 1.2.0 is newer than the 1.0.6 in context_, so it counts as an update.
  void offer(const std::string& package_url) {
    manifest_ =
        nlohmann::json{{"version", "1.2.0"}, {"url", package_url}, {"signature", signature_}}
            .dump();
  }

  // Dispatches and runs posted tasks until the reply arrives; events land in `events`.
  CommandResult call(std::string_view command, const Json& args, bool with_channel = true) {
    std::optional<CommandResult> result;
    // Stays empty without a channel, which is how the router is told that the caller passed none.
    EventSink sink;
    if (with_channel) {
      sink = [this](const Json& event) {
        EXPECT_TRUE(main_thread_.running) << "event outside the main thread";
        EXPECT_FALSE(replied_) << "event after the reply";
        events_.push_back(event);
      };
    }
    // Cleared before dispatch, because a reply may already arrive inside it; clearing it
    // afterwards would hide an event that follows such a reply.
    replied_ = false;
    // The reply callback refers to locals of this method, which holds because the loop below does
    // not end before the reply has come.
    router_->dispatch(
        command, args,
        [&](CommandResult r) {
          result = std::move(r);
          replied_ = true;
        },
        sink);
    while (!result) main_thread_.run_next();
    return *result;
  }

  testing::TempDirectory directory_;
  testing::MinisignKeys keys_;
  std::string package_;
  std::string signature_;
  fs::path executable_;
  std::string manifest_;
  // The handler reads manifest_ and package_, so the server is declared after them: they exist
  // before it starts and outlive it.
  testing::LoopbackServer server_{[this](const HttpRequest& request) -> HttpResponse {
    if (request.target.starts_with("/check")) return {200, "", manifest_};
    if (request.target == "/package.tar.gz") return {200, "", package_};
    return {404, "", ""};
  }};
  AppContext context_{"Verbolt", "1.0.6", "com.verbolt.desktop", "https://verbolt.app",
                      nullptr,   {}};
  QueuedMainThread main_thread_;
  testing::FakeWindow window_;
  // Optional so that it can be built once the settings are filled in, and destroyed in the middle
  // of a test. Being declared after the context, main thread and window, it also goes before them.
  std::optional<CommandRouter> router_;
  // Collects over all calls of one test; call() does not clear it.
  std::vector<Json> events_;
  bool replied_ = false;
};

TEST_F(UpdaterCommandsTest, ChecksArgumentsBeforeAnythingRuns) {
  struct Case {
    std::string command;
    Json args;
    bool with_channel;
    std::string error;
  };
  const std::string dai = "plugin:updater|download_and_install";
  // When several arguments are missing, rid is reported first, as the second case shows with null
  // arguments and no channel. Values are not converted: the text "1" is no rid. The header value
  // with a line break would otherwise add a second header, X-B, to the request.
  const std::vector<Case> cases{
      {dai, Json::object(), true,
       "invalid args \"rid\" for command \"" + dai + "\": missing required key"},
      {dai, Json(), false,
       "invalid args \"rid\" for command \"" + dai + "\": missing required key"},
      {dai,
       {{"rid", 1}},
       false,
       "invalid args \"onEvent\" for command \"" + dai + "\": missing required key"},
      {dai,
       {{"rid", "1"}},
       true,
       "invalid args \"rid\" for command \"" + dai +
           "\": expected a whole number from 0 to 4294967295, found text"},
      {"plugin:updater|download",
       {{"rid", 1}},
       false,
       "invalid args \"onEvent\" for command \"plugin:updater|download\": missing required key"},
      {"plugin:updater|install", Json::object(), true,
       "invalid args \"rid\" for command \"plugin:updater|install\": missing required key"},
      {"plugin:updater|check",
       {{"headers", {{"Accept"}}}},
       false,
       "invalid args \"headers\" for command \"plugin:updater|check\": expected an array of "
       "[name, value] text pairs"},
      {"plugin:updater|check",
       {{"headers", Json::array({Json::array({"Bad Name", "x"})})}},
       false,
       "invalid args \"headers\" for command \"plugin:updater|check\": invalid header name \"Bad "
       "Name\""},
      {"plugin:updater|check",
       {{"headers", Json::array({Json::array({"X-A", "a\r\nX-B: b"})})}},
       false,
       "invalid args \"headers\" for command \"plugin:updater|check\": invalid value of header "
       "\"X-A\""},
      {"plugin:updater|check",
       {{"timeout", -5}},
       false,
       "invalid args \"timeout\" for command \"plugin:updater|check\": expected a whole number "
       "from 0, found -5"},
      {"plugin:updater|check",
       {{"allowDowngrades", "yes"}},
       false,
       "invalid args \"allowDowngrades\" for command \"plugin:updater|check\": expected a "
       "boolean, found text"},
      {"plugin:updater|check",
       {{"target", 3}},
       false,
       "invalid args \"target\" for command \"plugin:updater|check\": expected text, found a "
       "number"},
      {"plugin:updater|checks", Json::object(), false, "command plugin:updater|checks not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(call(c.command, c.args, c.with_channel).error().message, c.error);
  }
  // Refused calls must leave no task behind that would run later.
  EXPECT_EQ(main_thread_.pending(), 0u);
  EXPECT_EQ(server_.last_request().target, "");  // nothing was asked of the network
  // A channel named among the arguments counts as well.
  EXPECT_EQ(call(dai, {{"rid", 9}, {"onEvent", "channel-1"}}, false).error().message,
            "no pending update with rid 9; check for updates first");
}

TEST_F(UpdaterCommandsTest, StreamsEventsOnTheMainThreadInOrderBeforeTheReply) {
  offer(server_.url("/package.tar.gz"));
  const auto answer = call("plugin:updater|check", Json::object(), false);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  ASSERT_TRUE(answer->is_object()) << answer->dump();
  EXPECT_EQ(answer->at("currentVersion"), "1.0.6");

  const auto installed = call("plugin:updater|download_and_install", {{"rid", answer->at("rid")}});
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_EQ(*installed, Json(nullptr));
  // At least Started, two pieces and Finished: more than 300000 bytes that do not compress should
  // not arrive in one piece.
  ASSERT_GE(events_.size(), 4u);
  EXPECT_EQ(events_.front(),
            (Json{{"event", "Started"}, {"data", {{"contentLength", package_.size()}}}}));
  EXPECT_EQ(events_.back(), (Json{{"event", "Finished"}}));
  std::size_t received = 0;
  // Leaves out the first and last event. chunkLength is the size of one piece, not a running
  // total, so the pieces have to add up to the whole package.
  for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i].at("event"), "Progress");
    received += events_[i].at("data").at("chunkLength").get<std::size_t>();
  }
  EXPECT_EQ(received, package_.size());
  // Only the beginning is compared, since the installed file goes on with the random bytes.
  EXPECT_TRUE(testing::read_file(executable_).starts_with(testing::fake_program()));
  EXPECT_EQ(main_thread_.pending(), 0u);
}

TEST_F(UpdaterCommandsTest, DownloadThenInstallAsTwoCommands) {
  offer(server_.url("/package.tar.gz"));
  const auto answer = call("plugin:updater|check", {{"allowDowngrades", false}}, false);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  // One rid serves all three calls below, so neither the refused install nor the download may use
  // it up.
  const Json rid = {{"rid", answer->at("rid")}};
  EXPECT_EQ(call("plugin:updater|install", rid).error().message,
            "the update 1.2.0 has not been downloaded yet; download it first");
  ASSERT_TRUE(call("plugin:updater|download", rid).has_value());
  // Downloading alone must not touch the installed program.
  EXPECT_EQ(testing::read_file(executable_), "old program");
  EXPECT_EQ(events_.back(), (Json{{"event", "Finished"}}));
  ASSERT_TRUE(call("plugin:updater|install", rid).has_value());
  EXPECT_TRUE(testing::read_file(executable_).starts_with(testing::fake_program()));
}

TEST_F(UpdaterCommandsTest, ClosingTheProgramEndsARunningDownload) {
  std::promise<void> release;
  // A shared future can be copied into the handler and waited on by more than one request.
  std::shared_future<void> released = release.get_future().share();
  // Set when the download's request reaches the server, so shutdown comes while it runs.
  std::promise<void> request_arrived;
  std::future<void> arrived = request_arrived.get_future();
  std::once_flag arrival;
  testing::LoopbackServer stalled([released, &request_arrived, &arrival](const HttpRequest&) {
    // Setting a promise twice throws, so only the first request may do it.
    std::call_once(arrival, [&] { request_arrived.set_value(); });
    released.wait();
    return HttpResponse{200, "", "late"};
  });
  // Declared after the server and so destroyed before it: the waiting handler is let go before the
  // server shuts down, also when an ASSERT leaves the test early.
  struct Release {
    std::promise<void>& promise;
    ~Release() { promise.set_value(); }
  } release_at_end{release};

  // Only the package comes from the stalled server; the check is still answered by server_.
  offer(stalled.url("/package.tar.gz"));
  const auto answer = call("plugin:updater|check", Json::object(), false);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;

  // The reply callback holds a copy of this pointer. Once the test gives up its own, the weak
  // pointer expires exactly when the last copy of the callback is destroyed.
  auto reply_alive = std::make_shared<int>(0);
  std::weak_ptr<int> reply_watch = reply_alive;
  router_->dispatch(
      "plugin:updater|download_and_install", {{"rid", answer->at("rid")}},
      [reply_alive](CommandResult) { ADD_FAILURE() << "reply after teardown"; },
      [](const Json&) { ADD_FAILURE() << "event after teardown"; });
  reply_alive.reset();
  // Without this wait the router could be gone before the download had begun, and the test would
  // prove nothing about a running one.
  ASSERT_EQ(arrived.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  router_.reset();

  // The worker drops its reply once the transfer has ended, long before the server answers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reply_watch.expired() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The server is still holding back its answer here, so the transfer ended because of the
  // shutdown.
  EXPECT_TRUE(reply_watch.expired());
  EXPECT_EQ(main_thread_.pending(), 0u);
  EXPECT_EQ(testing::read_file(executable_), "old program");
}

}  // namespace
}  // namespace verbolt
