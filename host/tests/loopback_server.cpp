/*
 * Serves HTTP on a loopback port from a thread of its own, one connection at a time. The
 * constructor opens the socket and starts the thread, which accepts a connection, reads one
 * request, stores a copy, asks the handler for a response, sends it and closes. The handler
 * therefore runs on the server thread, and the stored request is shared with the test under a
 * mutex. The destructor wakes the thread and joins it before it closes the socket.
 */
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace verbolt::testing {
namespace {

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

void send_all(int connection, std::string_view bytes) {
  // send may take just a part of the bytes, so the loop drops what went out and tries again with
  // the rest. An error ends it quietly, because a client that hangs up is an expected case.
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: the client may hang up mid-body (the size cap does that).
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system choose a free one; getsockname reads it back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot open the loopback test server");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the socket and the handler at once. Connections made
  // before the first accept wait in the listen queue.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
  // Joining before the close matters: a descriptor closed earlier could be reused while the thread
  // still accepts on it.
  thread_.join();
  ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

HttpRequest LoopbackServer::last_request() const {
  // The result is copied under the lock, as the server thread may be storing the next request.
  std::lock_guard lock(mutex_);
  return last_request_;
}

void LoopbackServer::serve() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept ends the thread; the destructor relies on this to stop it.
    if (connection < 0) return;
    answer(connection);
    ::close(connection);
  }
}

void LoopbackServer::answer(int connection) {
  std::string received;
  char buffer[4096];
  std::size_t head_end;
  // The head may arrive in several pieces, so the search covers everything received so far. A
  // client that leaves before the blank line gets no answer and its request is not stored.
  while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  HttpRequest request;
  // Adding 2 keeps the line break of the last header, so tests can match it like the others.
  // Adding 4 skips the blank line, and what already arrived behind it is the start of the body.
  request.head = received.substr(0, head_end + 2);
  request.body = received.substr(head_end + 4);
  const auto first_space = request.head.find(' ');
  request.method = request.head.substr(0, first_space);
  // For "GET /echo HTTP/1.1" the spaces are at 3 and 9, so the target is the 9 - 3 - 1 = 5
  // characters from 4.
  request.target = request.head.substr(first_space + 1,
                                       request.head.find(' ', first_space + 1) - first_space - 1);
  std::size_t content_length = 0;
  // The name is matched in exactly this spelling. Without the header the length stays 0 and no
  // further body is awaited.
  if (const auto at = request.head.find("Content-Length: "); at != std::string::npos) {
    content_length = std::stoul(request.head.substr(at + 16));
  }
  while (request.body.size() < content_length) {
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    request.body.append(buffer, static_cast<std::size_t>(count));
  }
  {
    // Stored before the response goes out, so a client that has its answer can rely on finding its
    // request. The lock is released before the handler runs.
    std::lock_guard lock(mutex_);
    last_request_ = request;
  }

  const HttpResponse response = handler_(request);
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                     "\r\nConnection: close\r\n" + response.headers;
  // A 204 response must not carry Content-Length. Otherwise the announced length, if set, replaces
  // the real one, which makes the client wait for bytes that do not come.
  if (response.status != 204)
    head += "Content-Length: " +
            std::to_string(response.announced_length.value_or(response.body.size())) + "\r\n";
  head += "\r\n";
  send_all(connection, head);
  send_all(connection, response.body);
}

}  // namespace verbolt::testing
