#pragma once

// What goes between the program and its HTTP helper process (http_helper.hpp): the request, once,
// on the helper's standard input; then the helper's frames on its standard output, in order: at
// most one response, the body's pieces, and one end. Both ends are the same build of the same
// program on one machine, so integers go in the machine's own byte order.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "verbolt/http_client.hpp"

namespace verbolt::http_wire {

// Everything of a StreamRequest but its stop flag, which stays with the program.
std::string encode_request(const StreamRequest& request);
std::expected<StreamRequest, std::string> decode_request(std::string_view bytes);

std::string response_frame(const StreamResponse& response);
std::string body_frame(std::span<const char> piece);
// ok: the transfer succeeded; else `error` (its kind and message) is its result.
std::string end_frame(const std::expected<void, Error>& outcome);

struct Frame {
  enum class Kind { response, body, end } kind;
  StreamResponse response;     // kind response
  std::string body;            // kind body
  std::optional<Error> error;  // kind end: none when the transfer succeeded
};

// Takes whole frames off the front of what has arrived so far; what is left is the start of a
// frame still on its way.
class FrameReader {
 public:
  void append(std::string_view bytes) { pending_.append(bytes); }
  // A frame, nothing yet (std::nullopt), or an error for bytes that are no frame at all.
  std::expected<std::optional<Frame>, std::string> next();
  bool empty() const { return pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace verbolt::http_wire
