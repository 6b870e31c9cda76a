/*
 * Runs the updater against a loopback server that plays both the update service and the package
 * host. The fixture signs one package per suite and gives each test its own old program, route
 * table and server. Most tests first set the "/check" route, directly or through offer(), then
 * call check(), and pass the rid from its answer to download(), install() or
 * download_and_install(). Results are judged by exact error messages, by the number of requests
 * that reached the server, and by whether the program file still reads "old program".
 */
#include "verbolt/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <map>
#include <mutex>
#include <random>

#include "loopback_server.hpp"
#include "scoped_environment.hpp"
#include "update_fixtures.hpp"
#include "verbolt/update_download.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::TarEntry;

UpdateCheckOptions allowing_downgrades() {
  UpdateCheckOptions options;
  options.allow_downgrades = true;
  return options;
}

UpdateCheckOptions for_target(std::string target) {
  UpdateCheckOptions options;
  options.target = std::move(target);
  return options;
}

UpdateCheckOptions with_headers(std::vector<HttpHeader> headers) {
  UpdateCheckOptions options;
  options.headers = std::move(headers);
  return options;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The cast keeps
// the low eight bits of each 32-bit number.
std::string random_bytes(std::size_t count) {
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// An update service and package host on the loopback interface, a signed package and an
// installed program in a temporary directory.
class UpdaterTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so keys, package and signature are shared by all tests. Treat
  // them as read-only: a test that needs a damaged package changes a copy, because an edit here
  // would break the tests that run later.
  static void SetUpTestSuite() {
    suite_directory_ = new testing::TempDirectory();
    keys_ = new testing::MinisignKeys(testing::make_minisign_keys(suite_directory_->path()));
    // Incompressible, so the package arrives in several pieces.
    package_ = new std::string(
        testing::make_tar({{"verbolt-1.2.0/", TarEntry::Kind::directory},
                           {"verbolt-1.2.0/verbolt", TarEntry::Kind::file,
                            testing::fake_program() + random_bytes(400000), 0755}}));
    const fs::path file = suite_directory_->path() / "package.tar.gz";
    testing::write_file(file, *package_);
    // The manifest carries the signature as base64 text of what minisign_sign returns, so it is
    // encoded here once and used as is.
    signature_ = new std::string(testing::base64(testing::minisign_sign(*keys_, file)));
  }
  // Frees in the reverse order of creation. The directory goes last because the keys were made
  // inside it.
  static void TearDownTestSuite() {
    delete signature_;
    delete package_;
    delete keys_;
    delete suite_directory_;
  }

  // GoogleTest builds a new fixture object for each test, so route changes and installed files
  // never carry over. The program sits in its own "app" directory, which lets a test count the
  // entries there and notice leftovers.
  void SetUp() override {
    executable_ = directory_.path() / "app" / "verbolt";
    fs::create_directories(executable_.parent_path());
    testing::write_file(executable_, "old program");
    ::chmod(executable_.c_str(), 0755);
    routes_["/package.tar.gz"] = {200, "", *package_};
  }

  // Returned by value, so a test can change one field and leave the rest valid. The {{...}} parts
  // of the endpoint are filled in by the updater; with version 1.0.6 the query starts
  // "current_version=1.0.6&target=linux". Insecure transport must be allowed because the loopback
  // server speaks plain http.
  UpdaterSettings settings() const {
    return UpdaterSettings{
        .endpoints = {server_.url(
            "/check?current_version={{current_version}}&target={{target}}&arch={{arch}}")},
        .public_key = keys_->public_key_setting(),
        .self_update = true,
        .install_target = executable_,
        .allow_insecure_transport = true,
    };
  }

  // A manifest offering `version` with the package for this platform.
  void offer(const std::string& version, const nlohmann::json& extra = nlohmann::json::object()) {
    // nlohmann::json turns a braced list into an object when each element is a pair that starts
    // with a string. That is why the platform entry needs so many braces: one level for the
    // object, one for each key and value pair.
    nlohmann::json manifest = {
        {"version", version},
        {"platforms",
         {{std::string(kUpdateTarget) + "-" + std::string(kUpdateArch),
           {{"url", server_.url("/package.tar.gz")}, {"signature", *signature_}}}}}};
    // The merge is shallow: a key in `extra` replaces the whole value here. Passing "platforms"
    // therefore drops the entry built above instead of adding to it, which the test with the
    // unreadable signature relies on.
    manifest.update(extra);
    routes_["/check"] = {200, "Content-Type: application/json\r\n", manifest.dump()};
  }

  // Called by the server for each request, and counts it before the lookup, so requests answered
  // with 404 count too. Tests compare this count to prove that nothing was fetched.
  HttpResponse route(const HttpRequest& request) {
    ++requests_;
    // Routes are keyed by path alone. "/check?current_version=1.0.6" is looked up as "/check";
    // without a '?', find gives npos and substr keeps the whole target.
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::lock_guard lock(routes_mutex_);
    if (const auto it = routes_.find(path); it != routes_.end()) return it->second;
    return {404, "", "no route"};
  }

  // Runs a check that must offer an update and returns its rid, which belongs to the updater
  // passed in. It uses EXPECT because ASSERT needs a function returning void. A missing "rid"
  // gives 0.
  std::uint32_t offered_rid(Updater& updater) {
    const auto answer = updater.check({});
    EXPECT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_TRUE(answer->is_object()) << answer->dump();
    return answer->value("rid", 0u);
  }

  static inline testing::TempDirectory* suite_directory_ = nullptr;
  static inline testing::MinisignKeys* keys_ = nullptr;
  static inline std::string* package_ = nullptr;
  static inline std::string* signature_ = nullptr;

  testing::TempDirectory directory_;
  // The path the updater installs over. It holds "old program" until an install succeeds.
  fs::path executable_;
  std::mutex routes_mutex_;
  std::map<std::string, HttpResponse> routes_;
  // Atomic because the handler raises it while the test body reads it.
  std::atomic<int> requests_ = 0;
  // Declared last on purpose: members are destroyed in reverse order, so the server goes away
  // before the routes and counter that its handler reaches through `this`.
  testing::LoopbackServer server_{[this](const HttpRequest& request) { return route(request); }};
};

// No update is a successful answer holding JSON null, which callers must tell apart from an error.
TEST_F(UpdaterTest, NoContentMeansNoUpdate) {
  routes_["/check"] = {204, "", ""};
  Updater updater(settings(), "1.0.6");
  EXPECT_EQ(updater.check({}).value(), nlohmann::json(nullptr));
}

TEST_F(UpdaterTest, AnUnsuccessfulStatusIsNoManifest) {
  // The body would be a newer version if it were read, so the error proves that the status is
  // judged first.
  routes_["/check"] = {500, "", "{\"version\":\"9.0.0\"}"};
  Updater updater(settings(), "1.0.6");
  EXPECT_EQ(updater.check({}).error().message,
            "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdaterTest, NoEndpointsAndUnreachableEndpoints) {
  auto none = settings();
  none.endpoints.clear();
  EXPECT_EQ(Updater(none, "1.0.6").check({}).error().message,
            "Updater does not have any endpoints set.");

  auto closed = settings();
  // Plain http is still allowed in this copy, so the failure comes from the connection and not
  // from the address check. The "request: " prefix marks it as a transport error; the rest of the
  // text is left open.
  closed.endpoints = {"http://127.0.0.1:1/check"};
  const auto answer = Updater(closed, "1.0.6").check({});
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().message.starts_with("request: ")) << answer.error().message;

  // The endpoint itself works here. With the flag off, its http scheme alone is enough to fail the
  // check.
  auto plain = settings();
  plain.allow_insecure_transport = false;
  EXPECT_TRUE(Updater(plain, "1.0.6")
                  .check({})
                  .error()
                  .message.ends_with("is not an https address; "
                                     "updates are only fetched over "
                                     "https"));
}

TEST_F(UpdaterTest, TheSameOrAnOlderVersionIsNoUpdate) {
  Updater updater(settings(), "1.0.6");
  // Leading v's are ignored, so "vvv1.0.6" equals 1.0.6. A pre-release ranks below its release:
  // 1.0.6-rc.1 is older than 1.0.6, while 1.0.7-rc.1 further down is newer and is offered.
  for (const char* version : {"1.0.6", "v1.0.6", "vvv1.0.6", "1.0.5", "1.0.6-rc.1", "0.9.0"}) {
    offer(version);
    EXPECT_EQ(updater.check({}).value(), nlohmann::json(nullptr)) << version;
  }
  offer("1.0.7-rc.1");
  EXPECT_TRUE(updater.check({}).value().is_object());
}

TEST_F(UpdaterTest, AllowingDowngradesOffersAnyOtherVersion) {
  Updater updater(settings(), "1.0.6");
  offer("1.0.5");
  const auto answer = updater.check(allowing_downgrades());
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(answer->at("version"), "1.0.5");
  // Equality is tested after the leading v is dropped, so even with downgrades allowed "v1.0.6" is
  // the running version and yields null.
  offer("v1.0.6");
  EXPECT_EQ(updater.check(allowing_downgrades()).value(), nlohmann::json(nullptr));
}

TEST_F(UpdaterTest, AnswersExactlySixMembers) {
  // The values are chosen to differ from their normalized forms: "v1.2.0" becomes "1.2.0", and
  // ".500+00:00" becomes ".5Z". The rawJson member must keep the manifest's own spelling.
  offer("v1.2.0", {{"notes", "New decks"}, {"pub_date", "2024-05-01T12:30:00.500+00:00"}});
  Updater updater(settings(), "1.0.6");
  const auto answer = updater.check({});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  ASSERT_TRUE(answer->is_object());
  EXPECT_EQ(answer->size(), 6u) << answer->dump();
  EXPECT_TRUE(answer->at("rid").is_number_unsigned());
  EXPECT_EQ(answer->at("currentVersion"), "1.0.6");
  EXPECT_EQ(answer->at("version"), "1.2.0");
  EXPECT_EQ(answer->at("date"), "2024-05-01T12:30:00.5Z");
  EXPECT_EQ(answer->at("body"), "New decks");
  EXPECT_EQ(answer->at("rawJson").at("version"), "v1.2.0");
  EXPECT_EQ(answer->at("rawJson").at("pub_date"), "2024-05-01T12:30:00.500+00:00");

  // Each offering check keeps a pending update of its own.
  const auto again = updater.check({});
  EXPECT_NE(again->at("rid"), answer->at("rid"));

  // Without notes and pub_date the members stay present but null, so a reader of the answer can
  // rely on the keys.
  offer("1.2.0");
  const auto bare = updater.check({});
  EXPECT_EQ(bare->at("date"), nullptr);
  EXPECT_EQ(bare->at("body"), nullptr);
}

TEST_F(UpdaterTest, ATopLevelPackageIsUsedWithoutPlatforms) {
  routes_["/check"] = {
      200, "",
      nlohmann::json{
          {"version", "1.2.0"}, {"url", server_.url("/package.tar.gz")}, {"signature", *signature_}}
          .dump()};
  Updater updater(settings(), "1.0.6");
  const auto rid = offered_rid(updater);
  const auto installed = updater.download_and_install(rid, {}, {});
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  // A prefix is compared because random bytes follow the fake program in the packaged file.
  EXPECT_TRUE(testing::read_file(executable_).starts_with(testing::fake_program()));
}

TEST_F(UpdaterTest, APlatformsObjectWithoutThisPlatformFails) {
  routes_["/check"] = {
      200, "",
      nlohmann::json{{"version", "1.2.0"},
                     {"platforms", {{"linux-riscv64", {{"url", "u"}, {"signature", "s"}}}}}}
          .dump()};
  Updater updater(settings(), "1.0.6");
  // By default the key is target and architecture joined with a dash, and the message lists the
  // keys that were tried.
  EXPECT_EQ(updater.check({}).error().message,
            "None of the fallback platforms `[\"" + std::string(kUpdateTarget) + "-" +
                std::string(kUpdateArch) + "\"]` were found in the response `platforms` object");
  // A target given by the caller is the key looked up and the {{target}} sent.
  const auto answer = updater.check(for_target("linux-riscv64"));
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  // The trailing '&' matches because arch follows target in the endpoint's query. It also rules
  // out a longer value that merely begins with the same text.
  EXPECT_NE(server_.last_request().target.find("&target=linux-riscv64&"), std::string::npos);
}

TEST_F(UpdaterTest, UnreadableManifestsFailTheCheck) {
  Updater updater(settings(), "1.0.6");
  routes_["/check"] = {200, "", "<html>not json</html>"};
  EXPECT_TRUE(updater.check({}).error().message.starts_with("error decoding response body: "));
  // Nesting this deep once overflowed the stack while the manifest was copied.
  routes_["/check"] = {
      200, "",
      R"({"version":"1.2.0","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}"};
  // The 100000 brackets go far past the limit of 64, and the failure must arrive as an ordinary
  // error the caller can show.
  EXPECT_EQ(updater.check({}).error().message,
            "error decoding response body: nested deeper than 64 levels");
  routes_["/check"] = {200, "", R"({"version":"1.2.0","signature":"s"})"};
  EXPECT_EQ(updater.check({}).error().message,
            "the `url` field was not set on the updater response");
  routes_["/check"] = {200, "", R"({"version":"1.2.0","url":"u"})"};
  EXPECT_EQ(updater.check({}).error().message,
            "the `signature` field was not set on the updater response");
  // Url and signature are present here, so the date is the sole reason to fail. The check does not
  // judge "u" or "s" themselves; the riscv64 case above succeeds with the same two values.
  routes_["/check"] = {200, "", R"({"version":"1.2.0","url":"u","signature":"s","pub_date":"x"})"};
  EXPECT_TRUE(updater.check({}).error().message.starts_with("invalid value for `pub_date`: "));
}

TEST_F(UpdaterTest, SendsTheQueryAndHeaders) {
  // A 204 keeps the answer simple, since this test looks at the request the server received and
  // not at the result.
  routes_["/check"] = {204, "", ""};
  Updater updater(settings(), "1.0.6");
  ASSERT_TRUE(updater.check(with_headers({{"X-Channel", "beta"}})).has_value());
  auto request = server_.last_request();
  EXPECT_TRUE(request.head.starts_with("GET /check?current_version=1.0.6&target=linux&arch=" +
                                       std::string(kUpdateArch) + " HTTP/1.1\r\n"))
      << request.head;
  EXPECT_NE(request.head.find("\r\nAccept: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.head.find("\r\nUser-Agent: verbolt-updater/1.0.6\r\n"), std::string::npos);
  EXPECT_NE(request.head.find("\r\nX-Channel: beta\r\n"), std::string::npos);

  // Header names match without regard to case, so the caller's "accept" replaces the default
  // "Accept" instead of being sent beside it.
  ASSERT_TRUE(updater.check(with_headers({{"accept", "text/plain"}})).has_value());
  request = server_.last_request();
  EXPECT_EQ(request.head.find("application/json"), std::string::npos) << request.head;
  EXPECT_NE(request.head.find("\r\naccept: text/plain\r\n"), std::string::npos);
}

TEST_F(UpdaterTest, DownloadsWithProgressInOrderThenInstalls) {
  offer("1.2.0");
  Updater updater(settings(), "1.0.6");
  const auto rid = offered_rid(updater);
  std::vector<nlohmann::json> events;
  const auto downloaded =
      updater.download(rid, {}, [&](const nlohmann::json& event) { events.push_back(event); });
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message;
  EXPECT_NE(server_.last_request().head.find("\r\nAccept: application/octet-stream\r\n"),
            std::string::npos);

  ASSERT_GE(events.size(), 4u);  // Started, at least two pieces, Finished
  // The whole object is compared, so an extra member would fail too. The length is that of the
  // compressed package as served, not of the program inside it.
  EXPECT_EQ(events.front(), (nlohmann::json{{"event", "Started"},
                                            {"data", {{"contentLength", package_->size()}}}}));
  EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
  // Skips the first and last events and adds up the pieces. The sum equals the package size
  // because chunkLength is the size of one piece, not a running total.
  std::size_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].at("event"), "Progress");
    EXPECT_EQ(events[i].size(), 2u);
    received += events[i].at("data").at("chunkLength").get<std::size_t>();
  }
  EXPECT_EQ(received, package_->size());
  EXPECT_EQ(testing::read_file(executable_), "old program");  // downloading installs nothing

  // Uses the same rid as the download: the pending update holds on to the verified package between
  // the two calls.
  const auto installed = updater.install(rid);
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_TRUE(testing::read_file(executable_).starts_with(testing::fake_program()));
  struct stat info {};
  ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions. The new program must be
  // executable by everyone, as the old one was.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(UpdaterTest, ABadStatusFailsTheDownloadWithoutProgress) {
  offer("1.2.0");
  // The check still succeeds, because it reads the manifest without touching the package. The 404
  // shows up when the download starts.
  routes_.erase("/package.tar.gz");
  Updater updater(settings(), "1.0.6");
  const auto rid = offered_rid(updater);
  int events = 0;
  EXPECT_EQ(updater.download_and_install(rid, {}, [&](const nlohmann::json&) { ++events; })
                .error()
                .message,
            "Download request failed with status: 404");
  // Not even "Started" is sent, so a listener never sees a download begin that had no usable
  // response.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(testing::read_file(executable_), "old program");
}

TEST_F(UpdaterTest, APackageThatDoesNotMatchItsSignatureIsNotInstalled) {
  offer("1.2.0");
  std::string tampered = *package_;
  // Flips one bit in the middle of a copy. The length stays the same, so a size comparison could
  // not notice it and the signature has to.
  tampered[tampered.size() / 2] ^= 0x01;
  routes_["/package.tar.gz"] = {200, "", tampered};
  Updater updater(settings(), "1.0.6");
  const auto rid = offered_rid(updater);
  EXPECT_EQ(updater.download_and_install(rid, {}, {}).error().message,
            "signature verification failed: the update package does not match its signature");
  EXPECT_EQ(testing::read_file(executable_), "old program");
  // A rejected package is not kept. The pending update itself survives, as the message still knows
  // its version, but install() has nothing to work with until a download succeeds.
  EXPECT_EQ(updater.install(rid).error().message,
            "the update 1.2.0 has not been downloaded yet; download it first");
}

TEST_F(UpdaterTest, APackageSignedWithAnotherKeyIsNotInstalled) {
  testing::TempDirectory other_dir;
  const auto other = testing::make_minisign_keys(other_dir.path());
  auto with_other_key = settings();
  // The package and its signature still fit each other; the configured key is the one that
  // differs. This gets its own message, apart from the one for a changed package.
  with_other_key.public_key = other.public_key_setting();
  offer("1.2.0");
  Updater updater(with_other_key, "1.0.6");
  const auto rid = offered_rid(updater);
  EXPECT_TRUE(updater.download_and_install(rid, {}, {})
                  .error()
                  .message.starts_with("the update package was signed with another key"));
  EXPECT_EQ(testing::read_file(executable_), "old program");
}

TEST_F(UpdaterTest, WithoutAKeyOrWithAnUnreadableSignatureNothingIsDownloaded) {
  offer("1.2.0");
  auto keyless = settings();
  keyless.public_key.clear();
  Updater without_key(keyless, "1.0.6");
  auto rid = offered_rid(without_key);
  // Read after the check, so the check's own request is already counted. An equal count later
  // means that the package was never requested.
  const int before = requests_;
  EXPECT_EQ(without_key.download_and_install(rid, {}, {}).error().message,
            "no update-signing public key is set in this build, so no update can be verified");
  EXPECT_EQ(requests_, before);

  // This replaces the whole "platforms" object, keeping a valid url but giving a signature that
  // cannot be parsed. The signature is examined before the transfer, so the count must not move.
  offer("1.2.0", {{"platforms",
                   {{std::string(kUpdateTarget) + "-" + std::string(kUpdateArch),
                     {{"url", server_.url("/package.tar.gz")}, {"signature", "bm9wZQ=="}}}}}});
  Updater updater(settings(), "1.0.6");
  rid = offered_rid(updater);
  const int before_signature = requests_;
  EXPECT_TRUE(updater.download_and_install(rid, {}, {})
                  .error()
                  .message.starts_with("invalid update signature: "));
  EXPECT_EQ(requests_, before_signature);
}

// Checking stays available so that a user can still learn of a new version. The three calls that
// would fetch or install must give the same refusal and send no request.
TEST_F(UpdaterTest, SelfUpdateOffStillChecksButRefusesToInstall) {
  offer("1.2.0");
  auto off = settings();
  off.self_update = false;
  Updater updater(off, "1.0.6");
  const auto rid = offered_rid(updater);
  const int before = requests_;
  const std::string refused(kSelfUpdateDisabled);
  EXPECT_EQ(updater.download_and_install(rid, {}, {}).error().message, refused);
  EXPECT_EQ(updater.download(rid, {}, {}).error().message, refused);
  EXPECT_EQ(updater.install(rid).error().message, refused);
  EXPECT_EQ(requests_, before);
  EXPECT_EQ(refused,
            "self-update is disabled in this build; download the new version from the "
            "web site");
}

TEST_F(UpdaterTest, ASystemInstalledCopyIsRefusedBeforeDownloading) {
  offer("1.2.0");
  auto system_copy = settings();
  // Changing the install path is enough to trigger the refusal. It comes before the transfer, so
  // no package is fetched that could not be installed.
  system_copy.install_target = "/usr/bin/verbolt";
  Updater updater(system_copy, "1.0.6");
  const auto rid = offered_rid(updater);
  const int before = requests_;
  EXPECT_TRUE(updater.download_and_install(rid, {}, {})
                  .error()
                  .message.starts_with(
                      "this copy of Verbolt was installed by the system's package manager"));
  EXPECT_EQ(requests_, before);
}

TEST_F(UpdaterTest, AnUnknownRidIsRefused) {
  // No check has run, so this updater has no pending updates and any rid is unknown to it.
  Updater updater(settings(), "1.0.6");
  EXPECT_EQ(updater.download_and_install(42, {}, {}).error().message,
            "no pending update with rid 42; check for updates first");
  EXPECT_EQ(updater.install(42).error().message,
            "no pending update with rid 42; check for updates first");
}

TEST_F(UpdaterTest, AStalledCancelledOrClosedDownloadInstallsNothingAndLeavesNothing) {
  const fs::path temporary = directory_.path() / "tmp";
  fs::create_directories(temporary);
  // Points temporary files at a new, empty directory, so whatever a broken-off download leaves
  // behind can be seen there.
  const testing::ScopedEnvironment tmpdir("TMPDIR", temporary.c_str());
  // One way for a transfer to end early, with the message and kind it must report. The kind lets a
  // caller tell a stall, a user's cancel and a closing program apart without reading the text.
  struct Case {
    std::string name;
    std::function<void(Updater&)> interrupt;  // once the package request arrived
    std::string error;
    ErrorKind kind;
  };
  const std::vector<Case> cases{
      {"stalled", [](Updater&) {}, std::string(kTransferStalled), ErrorKind::stalled},
      {"cancelled", [](Updater& updater) { updater.cancel(); }, std::string(kUpdateCancelled),
       ErrorKind::stopped},
      {"closing", [](Updater& updater) { updater.shutdown(); }, std::string(kTransferCancelled),
       ErrorKind::closing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A promise can be set once, and a second set_value would throw. That holds here because the
    // check goes to the fixture's server and a single package request reaches this one.
    std::promise<void> arrived;
    std::promise<void> release;
    // Shared because a plain future cannot be copied into the handler's lambda.
    std::shared_future<void> released = release.get_future().share();
    // Accepts the request and then sends nothing until released, so the client sees an open
    // connection without data.
    testing::LoopbackServer stalled([&arrived, released](const HttpRequest&) {
      arrived.set_value();
      released.wait();
      return HttpResponse{200, "", "late"};
    });
    // Declared after the server so the server is released before it is joined.
    struct Release {
      std::promise<void>& promise;
      // Also runs when an ASSERT leaves the test early; otherwise the handler would wait forever
      // and the server could not be joined.
      ~Release() { promise.set_value(); }
    } release_at_end{release};

    routes_["/check"] = {200, "",
                         nlohmann::json{{"version", "1.2.0"},
                                        {"url", stalled.url("/package.tar.gz")},
                                        {"signature", *signature_}}
                             .dump()};
    Updater updater(settings(), "1.0.6");
    const auto rid = offered_rid(updater);
    UpdateDownloadOptions options;
    options.stall_timeout = std::chrono::milliseconds(500);
    // One minute is longer than the ten seconds allowed below, so in the other two cases the stall
    // timer cannot be what ends the transfer in time.
    if (c.name != "stalled") options.stall_timeout = std::chrono::minutes(1);
    auto result = std::async(std::launch::async,
                             [&] { return updater.download_and_install(rid, options, {}); });
    // The interruption must hit a running transfer: a cancel sent earlier would find nothing to
    // stop and have no effect.
    arrived.get_future().wait();
    c.interrupt(updater);
    // Bounds the wait, so an interruption that is ignored shows up as a failure and not as an
    // endless get().
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto failed = result.get();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, c.error);
    EXPECT_EQ(failed.error().kind, c.kind);
    EXPECT_EQ(testing::read_file(executable_), "old program");
    EXPECT_TRUE(fs::is_empty(temporary));
    // The one entry is the old program, so no half-written replacement lies beside it.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(executable_.parent_path()), fs::directory_iterator()),
        1);
  }
}

TEST_F(UpdaterTest, ACancelledUpdateCanBeTriedAgain) {
  Updater updater(settings(), "1.0.6");
  offer("1.2.0");
  const auto rid = offered_rid(updater);
  updater.cancel();  // with nothing running, it stops nothing later
  // The rid from before the cancel is still valid; no new check is needed.
  const auto installed = updater.download_and_install(rid, {}, {});
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_TRUE(testing::read_file(executable_).starts_with(testing::fake_program()));
}

TEST_F(UpdaterTest, AClosedUpdaterRefusesNewWork) {
  Updater updater(settings(), "1.0.6");
  offer("1.2.0");
  // Unlike cancel(), this lasts: work started afterwards is refused, even though a valid update is
  // on offer.
  updater.shutdown();
  EXPECT_EQ(updater.check({}).error().message, "cancelled: the program is closing");
}

// Calls the download function directly, with a limit of 1000 bytes against a package of more than
// 400000.
TEST_F(UpdaterTest, DownloadsAreCappedInSize) {
  const fs::path target = directory_.path() / "capped";
  // The https_only field is off because the loopback address is plain http.
  const StreamRequest request{.url = server_.url("/package.tar.gz"),
                              .headers = {},
                              .user_agent = "test",
                              .timeout = std::nullopt,
                              .proxy = std::nullopt,
                              .https_only = false,
                              .stop = nullptr,
                              .connect_timeout = kConnectTimeout,
                              .stall_timeout = kStallTimeout,
                              .post_body = std::nullopt};
  const auto capped = download_to_file(request, target, {}, 1000);
  EXPECT_EQ(capped.error().message, "the update package is larger than the limit of 1000 bytes");
  EXPECT_EQ(capped.error().kind, ErrorKind::refused);
  // The target file has been created by then but is empty, so a caller that gets this error still
  // finds a file at the path.
  EXPECT_EQ(fs::file_size(target), 0u);  // the announced length refused it before any byte
  // Pins the limit for real packages at 512 MiB, which is 536870912 bytes.
  EXPECT_EQ(kMaxUpdatePackageBytes, 512ull * 1024 * 1024);
}

}  // namespace
}  // namespace verbolt
