#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace verbolt::testing {

struct HttpRequest {
  std::string method;
  std::string target;
  std::string head;  // request line and headers, as received
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string headers;  // extra header lines, each ending in "\r\n"
  std::string body;
  // Content-Length to announce when it is not the body's size: the connection then closes
  // before the announced body has arrived.
  std::optional<std::size_t> announced_length = std::nullopt;
};

// A one-connection-at-a-time HTTP/1.1 server on 127.0.0.1, run by a thread of the test.
class LoopbackServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  explicit LoopbackServer(Handler handler);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  std::string url(const std::string& path) const;
  HttpRequest last_request() const;

 private:
  void serve();
  void answer(int connection);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  HttpRequest last_request_;
  std::thread thread_;
};

}  // namespace verbolt::testing
