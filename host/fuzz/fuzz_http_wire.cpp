// What passes between the program and its HTTP helper: a request the helper decodes, and frames
// the program reads as they arrive in pieces. A decoded request encodes back to the same bytes;
// frames come out the same whether the bytes arrive at once or one by one.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http_wire.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Read {
  std::vector<std::string> frames;  // kind, then the frame's fields, as text
  bool failed = false;
};

std::string describe(const verbolt::http_wire::Frame& frame) {
  using Kind = verbolt::http_wire::Frame::Kind;
  switch (frame.kind) {
    case Kind::response:
      return "R" + std::to_string(frame.response.status) + "/" +
             (frame.response.content_length ? std::to_string(*frame.response.content_length) : "-");
    case Kind::body:
      return "B" + frame.body;
    case Kind::end:
      return frame.error ? "E" + std::to_string(static_cast<int>(frame.error->kind)) + ":" +
                               frame.error->message
                         : "E";
  }
  return {};
}

Read read_in_steps(std::string_view bytes, std::size_t step) {
  verbolt::http_wire::FrameReader reader;
  Read read;
  for (std::size_t at = 0; at < bytes.size() && !read.failed; at += step) {
    reader.append(bytes.substr(at, step));
    for (;;) {
      auto frame = reader.next();
      if (!frame) {
        read.failed = true;
        break;
      }
      if (!*frame) break;
      read.frames.push_back(describe(**frame));
    }
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto request = verbolt::http_wire::decode_request(bytes)) {
    require(verbolt::http_wire::encode_request(*request) == bytes);
  }
  const Read whole = read_in_steps(bytes, bytes.size() + 1);
  const Read bytewise = read_in_steps(bytes, 1);
  // Byte by byte may stop at the same bad frame only after the same good ones.
  require(whole.failed == bytewise.failed);
  require(whole.frames == bytewise.frames);
  return 0;
}
