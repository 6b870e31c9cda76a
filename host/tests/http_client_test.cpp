/*
 * Runs the HTTP client against servers on the loopback interface and checks bodies, error texts
 * and error kinds. The route function builds each answer from the requested path, so a test
 * chooses status, size or redirects by its URL. The parameterised tests run once in this process
 * and once through the helper, and both ways must give the same results. Tests of waiting requests
 * use a server that accepts but stays silent, and then check that no child process remains.
 */
#include "verbolt/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <thread>

#include "loopback_server.hpp"
#include "scoped_environment.hpp"
#include "verbolt/http_helper.hpp"

namespace verbolt {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackServer;

// /status/<code>, /size/<bytes>/<code>, /invalid-utf8, /redirect/<remaining>, /echo,
// /cut-short/<code> (the connection closes in the middle of the body)
HttpResponse route(const HttpRequest& request) {
  const std::string& target = request.target;
  if (target.starts_with("/status/")) {
    // 8 is the length of "/status/"; the other branches skip their own prefixes the same way. A
    // 204 answer gets no body because HTTP allows none with that status.
    const int status = std::stoi(target.substr(8));
    return {status, "", status == 204 ? "" : "body of " + std::to_string(status)};
  }
  if (target.starts_with("/size/")) {
    // For "/size/300000/200" the search from 6 finds the slash at 12, so the size is the six
    // characters "300000" and the status is what follows the slash.
    const auto slash = target.find('/', 6);
    return {std::stoi(target.substr(slash + 1)), "",
            std::string(std::stoul(target.substr(6, slash - 6)), 'a')};
  }
  if (target == "/invalid-utf8") return {200, "", "ol\xE1 \xFF!"};
  if (target.starts_with("/redirect/")) {
    const int remaining = std::stoi(target.substr(10));
    if (remaining == 0) return {200, "", "arrived"};
    // Each answer points to a number one lower: "/redirect/2" leads to 1, then to 0, which answers
    // "arrived". The number is therefore the count of redirects to follow.
    return {302, "Location: /redirect/" + std::to_string(remaining - 1) + "\r\n", "<p>moved</p>"};
  }
  if (target.starts_with("/cut-short/")) {
    // The body has 15 bytes against the 1000 given last, which leaves the client waiting for bytes
    // that do not come.
    return {std::stoi(target.substr(11)), "", "only part of it", 1000};
  }
  if (target == "/echo") return {200, "", request.method + " " + request.body};
  return {404, "", "no route"};
}

// Every case runs twice: in this process, and through the helper process the program uses.
class HttpClientTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) use_http_helper(VERBOLT_TEST_HTTP_HELPER);
  }
  // Back to in-process requests after each test, because the choice is not held by the fixture and
  // would carry over to the next test.
  void TearDown() override { use_http_helper(std::nullopt); }

  LoopbackServer server_{route};
};

// The parameter false gives the name "InProcess" and true "InHelper", so a failing test's name
// tells which way it ran.
INSTANTIATE_TEST_SUITE_P(, HttpClientTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InHelper" : "InProcess"; });

// Accepts connections into its backlog and never answers them.
class SilentServer {
 public:
  // Binds port 0, for which the system picks a free port, and reads the number back for url().
  // Listening is enough for a client to connect, since the system completes the handshake without
  // an accept; the request then waits for an answer.
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // Records the failure without leaving the constructor; gtest's ASSERT macros cannot be used
      // here, as they return from the function.
      ADD_FAILURE() << "no silent server";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// With WNOHANG, waitpid gives 0 for a child still running, a process id for one that has ended,
// and -1 with ECHILD when there is none. So an ended child nobody waited for also counts. The call
// itself collects such a child, so asking again may give another answer.
bool has_children() {
  return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

// The local servers speak plain HTTP, so the HTTPS requirement has to be switched off.
StreamRequest plain_request(const std::string& url) {
  StreamRequest request;
  request.url = url;
  request.https_only = false;
  return request;
}

// Accepts any response and body. An empty expected means carry on; an error would end the
// transfer.
const StreamReceiver kIgnoring{
    .on_response = [](const StreamResponse&) -> std::expected<void, std::string> { return {}; },
    .on_body = [](std::span<const char>) -> std::expected<void, std::string> { return {}; },
};

TEST_P(HttpClientTest, AnswersTheBodyWhateverTheStatus) {
  EXPECT_EQ(http_get(server_.url("/status/200")).value(), "body of 200");
  // A 404 is a value here, not an error: its body is returned like that of a 200.
  EXPECT_EQ(http_get(server_.url("/status/404")).value(), "body of 404");
  EXPECT_EQ(http_get(server_.url("/status/204")).value(), "");
}

TEST_P(HttpClientTest, SendsAPlainHttp11Get) {
  ASSERT_TRUE(http_get(server_.url("/echo")).has_value());
  const auto request = server_.last_request();
  EXPECT_TRUE(request.head.starts_with("GET /echo HTTP/1.1\r\n")) << request.head;
  EXPECT_NE(request.head.find("\r\nAccept: */*\r\n"), std::string::npos);
  EXPECT_NE(request.head.find("\r\nUser-Agent: libcurl/"), std::string::npos);
}

// The limit itself is allowed: 10485760 bytes pass and 10485761 fail. The status decides the
// prefix of the error, "read: " for 200 and "read body: " for 404.
TEST_P(HttpClientTest, BodyCapIsTenMebibytesForEitherPrefix) {
  const auto limit = std::to_string(kMaxResponseBody);
  const auto over = std::to_string(kMaxResponseBody + 1);
  EXPECT_EQ(http_get(server_.url("/size/" + limit + "/200")).value().size(), kMaxResponseBody);
  EXPECT_EQ(http_get(server_.url("/size/" + limit + "/404")).value().size(), kMaxResponseBody);
  EXPECT_EQ(http_get(server_.url("/size/" + over + "/200")).error().message,
            "read: response too big (more than 10485760 bytes)");
  EXPECT_EQ(http_get(server_.url("/size/" + over + "/404")).error().message,
            "read body: response too big (more than 10485760 bytes)");
}

TEST_P(HttpClientTest, ABodyCutShortIsAReadFailureNamedByTheStatus) {
  const auto below_400 = http_get(server_.url("/cut-short/200"));
  const auto from_400 = http_get(server_.url("/cut-short/404"));
  ASSERT_FALSE(below_400.has_value());
  ASSERT_FALSE(from_400.has_value());
  EXPECT_TRUE(below_400.error().message.starts_with("read: ")) << below_400.error().message;
  EXPECT_TRUE(from_400.error().message.starts_with("read body: ")) << from_400.error().message;
}

TEST_P(HttpClientTest, InvalidUtf8BecomesReplacementCharacters) {
  // E1 opens a three-byte character but a space follows it, and FF is not valid anywhere in UTF-8.
  // Each becomes one U+FFFD, and the text around them stays.
  EXPECT_EQ(http_get(server_.url("/invalid-utf8")).value(), "ol\xEF\xBF\xBD \xEF\xBF\xBD!");
}

TEST_P(HttpClientTest, FollowsFiveRedirectsButNotSix) {
  EXPECT_EQ(http_get(server_.url("/redirect/5")).value(), "arrived");
  // The sixth redirect is refused before "/redirect/0" is reached, and the failure counts as one
  // of the request, not of reading a body.
  const auto six = http_get(server_.url("/redirect/6"));
  ASSERT_FALSE(six.has_value());
  EXPECT_TRUE(six.error().message.starts_with("request: ")) << six.error().message;
  EXPECT_EQ(six.error().kind, ErrorKind::network);
}

TEST_P(HttpClientTest, PostSendsTheBodyVerbatimAsJson) {
  EXPECT_EQ(http_post(server_.url("/echo"), "not json {").value(), "POST not json {");
  // An empty body is still sent as a POST with Content-Length: 0. This is the last request before
  // last_request(), so the checks below describe it and not the one above.
  ASSERT_EQ(http_post(server_.url("/echo"), "").value(), "POST ");
  const auto request = server_.last_request();
  EXPECT_TRUE(request.head.starts_with("POST /echo HTTP/1.1\r\n")) << request.head;
  EXPECT_NE(request.head.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.head.find("\r\nContent-Length: 0\r\n"), std::string::npos);
  EXPECT_EQ(request.body, "");
}

TEST_P(HttpClientTest, IgnoresProxiesNamedInTheEnvironment) {
  // Answers "via proxy" to whatever it is asked, so a request that went through it would show in
  // the body.
  LoopbackServer proxy([](const HttpRequest&) { return HttpResponse{200, "", "via proxy"}; });
  const std::string proxy_address = proxy.url("");
  std::deque<testing::ScopedEnvironment> environment;  // deque: the guards cannot move
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    environment.emplace_back(name, proxy_address.c_str());
  }
  // A no_proxy setting from outside that covers the local address would bypass the proxy, and the
  // test would pass without proving anything.
  environment.emplace_back("no_proxy", nullptr);
  environment.emplace_back("NO_PROXY", nullptr);
  EXPECT_EQ(http_get(server_.url("/status/200")).value(), "body of 200");
  EXPECT_EQ(http_post(server_.url("/echo"), "{}").value(), "POST {}");
}

TEST_P(HttpClientTest, RequestFailuresCarryTheRequestPrefix) {
  // The reasons differ: a name that does not resolve, text that is no URL, a missing scheme, a
  // scheme other than HTTP, and a port where no server is expected. The prefix must be the same
  // and some text must follow it.
  for (const std::string& url :
       std::vector<std::string>{"http://nonexistent.invalid/", "not an address", "example.com/path",
                                "ftp://127.0.0.1/", "http://127.0.0.1:1/"}) {
    SCOPED_TRACE(url);
    const auto got = http_get(url);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().message.starts_with("request: ")) << got.error().message;
    EXPECT_GT(got.error().message.size(), std::string("request: ").size());
  }
}

TEST_P(HttpClientTest, TheStopFlagEndsAWaitingRequestAndLeavesNoProcessBehind) {
  SilentServer silent;
  std::atomic<bool> stop = false;
  StreamRequest request = plain_request(silent.url());
  request.stop = &stop;
  // http_stream blocks this thread, so another one has to set the flag. It is atomic because both
  // threads use it, and it has to outlive the request that points to it.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto got = http_stream(request, kIgnoring);
  // Joined before the first ASSERT: that macro returns from the test, and destroying a thread that
  // is still joinable ends the program.
  stopper.join();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, kTransferCancelled);
  EXPECT_EQ(got.error().kind, ErrorKind::closing);
  // Far below an endless wait, yet wide enough for a slow machine after the 300 ms pause.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(has_children());
}

TEST_P(HttpClientTest, ASilentServerIsAStall) {
  SilentServer silent;
  StreamRequest request = plain_request(silent.url());
  // The server sends no byte at all, so the time without progress passes 300 ms and the transfer
  // ends as stalled, a kind of its own apart from the one for a stop.
  request.stall_timeout = std::chrono::milliseconds(300);
  const auto got = http_stream(request, kIgnoring);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, kTransferStalled);
  EXPECT_EQ(got.error().kind, ErrorKind::stalled);
  EXPECT_FALSE(has_children());
}

TEST_P(HttpClientTest, AReceiverErrorEndsTheTransferAsItsResult) {
  const StreamReceiver refusing{
      .on_response = [](const StreamResponse& response) -> std::expected<void, std::string> {
        // The refusal comes with the response, ahead of a body of 300000 bytes. Its text must come
        // back unchanged, without a "request: " or "read: " prefix.
        if (response.status == 200) return std::unexpected(std::string("refused by the receiver"));
        return {};
      },
      .on_body = [](std::span<const char>) -> std::expected<void, std::string> { return {}; },
  };
  const auto got = http_stream(plain_request(server_.url("/size/300000/200")), refusing);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "refused by the receiver");
  EXPECT_FALSE(has_children());
}

TEST(HttpHelper, AMissingHelperIsARequestFailure) {
  use_http_helper("/nonexistent/verbolt");
  const auto got = http_get("http://127.0.0.1:1/");
  // Restored before the checks, so that a failing ASSERT cannot leave the missing helper set for
  // later tests.
  use_http_helper(std::nullopt);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message.starts_with(
      "request: cannot start the HTTP helper /nonexistent/verbolt: "))
      << got.error().message;
}

}  // namespace
}  // namespace verbolt
