#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "verbolt/error_kind.hpp"

namespace verbolt {

inline constexpr std::size_t kMaxResponseBody = std::size_t{10} * 1024 * 1024;

// Blocking requests over http_stream (http or https, no proxy, the same time-outs); the answer
// is the body of whatever response arrived, whatever its status, at most kMaxResponseBody bytes.
// Errors of kind network start with "request: ", "read: " or "read body: " (status 400 and
// above); else they are kTransferStalled (stalled) or kTransferCancelled (closing, once `stop`
// is set).
std::expected<std::string, Error> http_get(const std::string& url,
                                           const std::atomic<bool>* stop = nullptr);
std::expected<std::string, Error> http_post(const std::string& url, const std::string& body,
                                            const std::atomic<bool>* stop = nullptr);

struct HttpHeader {
  std::string name;
  std::string value;
};

// How long a connection may take to open, and how long a transfer may go without receiving a
// byte (from the request on, so a server that never answers counts too).
inline constexpr std::chrono::milliseconds kConnectTimeout{15000};
inline constexpr std::chrono::milliseconds kStallTimeout{30000};
inline constexpr std::string_view kTransferStalled = "stalled: the server stopped sending";

// A request whose body is handed over piece by piece as it arrives (HTTP/1.1, compiled-in
// roots, at most 5 redirects).
struct StreamRequest {
  std::string url;
  std::vector<HttpHeader> headers;  // a header given here replaces the client's own
  std::string user_agent;
  std::optional<std::chrono::milliseconds> timeout;  // for the whole transfer; none by default
  std::optional<std::string> proxy;                  // none: no proxy at all
  bool https_only = true;                            // for redirects too
  // Checked while the transfer runs; once set, the transfer ends with kTransferCancelled.
  const std::atomic<bool>* stop = nullptr;
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::milliseconds stall_timeout = kStallTimeout;
  std::optional<std::string> post_body;  // set for a POST of JSON
};

inline constexpr std::string_view kTransferCancelled = "cancelled: the program is closing";

struct StreamResponse {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as announced by the response
};

// Both run on the calling thread, inside the transfer. An error ends the transfer and becomes
// its result. Exceptions are caught and end the transfer too.
struct StreamReceiver {
  // Once, for the final response, before any of its body.
  std::function<std::expected<void, Error>(const StreamResponse&)> on_response;
  // For each piece of the body, in order.
  std::function<std::expected<void, Error>(std::span<const char>)> on_body;
};

// Errors: of kind network, "request: " when no response arrived and "read: " when its body broke
// off; the receiver's own error; kTransferStalled (stalled); kTransferCancelled (closing).
std::expected<StreamResponse, Error> http_stream(const StreamRequest& request,
                                                 const StreamReceiver& receiver);

}  // namespace verbolt
