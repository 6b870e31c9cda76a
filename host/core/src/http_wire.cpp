/*
 * Turns a request, and the helper's answers to it, into flat byte strings and back. Integers are
 * copied raw at a fixed width, texts follow a 64-bit length, and optional values follow a 0 or 1
 * byte. The put functions and Reader mirror each other, so a field added on the writing side must
 * be read at the same place and width on the other. FrameReader::next tries to read one whole
 * frame from the buffered bytes and removes them after that has succeeded.
 */
#include "http_wire.hpp"

#include <cstring>

namespace verbolt::http_wire {
namespace {

constexpr std::string_view kMagic = "verbolt-http-1";
constexpr char kResponse = 'R';
constexpr char kBody = 'B';
constexpr char kEnd = 'E';
// A body piece is at most one libcurl buffer; anything far larger is not a frame.
constexpr std::uint64_t kMaxPiece = std::uint64_t{16} * 1024 * 1024;
// Highest kind byte accepted in an end frame. A kind placed after `refused` in ErrorKind has to
// move this too, or its frames count as malformed.
constexpr auto kLastKind = static_cast<std::uint8_t>(ErrorKind::refused);

// Callers spell out the integer type, because it alone sets the width on the wire.
template <typename Integer>
void put(std::string& out, Integer value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void put_text(std::string& out, std::string_view text) {
  put<std::uint64_t>(out, text.size());
  out.append(text);
}

void put_optional_text(std::string& out, const std::optional<std::string>& text) {
  put<std::uint8_t>(out, text ? 1 : 0);
  if (text) put_text(out, *text);
}

// Reads fields off the front of `bytes`; a short or malformed input leaves it failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // Failure sticks: after one short read every later take returns zero and consumes nothing, so a
  // caller can read a run of fields and ask failed() once.
  template <typename Integer>
  Integer take() {
    Integer value{};
    if (failed_ || bytes_.size() < sizeof value) {
      failed_ = true;
      return value;
    }
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return value;
  }

  // The length is compared with what is left before anything is copied. "abc" takes 11 bytes,
  // eight for the length 3 and three letters; with 10 of them present, 3 exceeds the 2 left and
  // the read fails.
  std::string take_text() {
    const auto size = take<std::uint64_t>();
    if (failed_ || size > bytes_.size()) {
      failed_ = true;
      return {};
    }
    std::string text(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return text;
  }

  // An empty text stays distinct from an absent one: marker 1 and a zero length against a lone 0.
  std::optional<std::string> take_optional_text() {
    const auto present = take<std::uint8_t>();
    if (present > 1) failed_ = true;
    if (failed_ || present == 0) return std::nullopt;
    return take_text();
  }

  bool failed() const { return failed_; }
  bool at_end() const { return bytes_.empty(); }
  // `whole` must be the view this reader was built on; the result is then the number of bytes
  // consumed.
  std::size_t position(std::string_view whole) const { return whole.size() - bytes_.size(); }

 private:
  std::string_view bytes_;
  bool failed_ = false;
};

}  // namespace

std::string encode_request(const StreamRequest& request) {
  std::string out(kMagic);
  put_text(out, request.url);
  put<std::uint64_t>(out, request.headers.size());
  for (const auto& header : request.headers) {
    put_text(out, header.name);
    put_text(out, header.value);
  }
  put_text(out, request.user_agent);
  put<std::uint8_t>(out, request.timeout ? 1 : 0);
  if (request.timeout) put<std::int64_t>(out, request.timeout->count());
  put_optional_text(out, request.proxy);
  put<std::uint8_t>(out, request.https_only ? 1 : 0);
  put<std::int64_t>(out, request.connect_timeout.count());
  put<std::int64_t>(out, request.stall_timeout.count());
  put_optional_text(out, request.post_body);
  return out;
}

std::expected<StreamRequest, std::string> decode_request(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::unexpected("not a request of this program");
  Reader reader(bytes.substr(kMagic.size()));
  StreamRequest request;
  request.url = reader.take_text();
  const auto header_count = reader.take<std::uint64_t>();
  // The count comes unchecked from the input; the failed() test ends the loop at the first header
  // that falls short, however large the count is.
  for (std::uint64_t i = 0; i < header_count && !reader.failed(); ++i) {
    HttpHeader header;
    header.name = reader.take_text();
    header.value = reader.take_text();
    request.headers.push_back(std::move(header));
  }
  request.user_agent = reader.take_text();
  // A reader that has failed yields 0 here, which passes as "no timeout" until the last check
  // refuses the request.
  if (const auto has_timeout = reader.take<std::uint8_t>(); has_timeout == 1) {
    request.timeout = std::chrono::milliseconds(reader.take<std::int64_t>());
  } else if (has_timeout != 0) {
    return std::unexpected("a malformed request");
  }
  request.proxy = reader.take_optional_text();
  const auto https_only = reader.take<std::uint8_t>();
  if (https_only > 1) return std::unexpected("a malformed request");
  request.https_only = https_only == 1;
  request.connect_timeout = std::chrono::milliseconds(reader.take<std::int64_t>());
  request.stall_timeout = std::chrono::milliseconds(reader.take<std::int64_t>());
  request.post_body = reader.take_optional_text();
  // Left-over bytes are refused like missing ones, so the input must be exactly one request.
  if (reader.failed() || !reader.at_end()) return std::unexpected("a malformed request");
  return request;
}

std::string response_frame(const StreamResponse& response) {
  std::string out(1, kResponse);
  put<std::int64_t>(out, response.status);
  put<std::uint8_t>(out, response.content_length ? 1 : 0);
  // The length is written even when absent, which keeps the frame at 1 + 8 + 1 + 8 = 18 bytes.
  put<std::uint64_t>(out, response.content_length.value_or(0));
  return out;
}

std::string body_frame(std::span<const char> piece) {
  std::string out(1, kBody);
  put_text(out, std::string_view(piece.data(), piece.size()));
  return out;
}

std::string end_frame(const std::expected<void, Error>& outcome) {
  std::string out(1, kEnd);
  put<std::uint8_t>(out, outcome ? 0 : 1);
  if (!outcome) {
    put<std::uint8_t>(out, static_cast<std::uint8_t>(outcome.error().kind));
    put_text(out, outcome.error().message);
  }
  return out;
}

// Parsing starts again from the first pending byte on each call. An error leaves the bytes in
// place, so the next call meets them again.
std::expected<std::optional<Frame>, std::string> FrameReader::next() {
  if (pending_.empty()) return std::nullopt;
  const std::string_view whole(pending_);
  Reader reader(whole.substr(1));
  Frame frame{};
  switch (whole.front()) {
    case kResponse: {
      frame.kind = Frame::Kind::response;
      frame.response.status = static_cast<long>(reader.take<std::int64_t>());
      const auto has_length = reader.take<std::uint8_t>();
      const auto length = reader.take<std::uint64_t>();
      if (has_length > 1) return std::unexpected("a malformed response frame");
      if (has_length == 1) frame.response.content_length = length;
      break;
    }
    case kBody: {
      frame.kind = Frame::Kind::body;
      // The size first: a piece far too large is refused before any of it is waited for.
      Reader size_reader(whole.substr(1));
      if (const auto size = size_reader.take<std::uint64_t>();
          !size_reader.failed() && size > kMaxPiece) {
        return std::unexpected("a body piece too large");
      }
      frame.body = reader.take_text();
      break;
    }
    case kEnd: {
      frame.kind = Frame::Kind::end;
      const auto present = whole.size() > 1 ? static_cast<std::uint8_t>(whole[1]) : 0;
      // These bytes are looked at directly so that a bad marker or kind is refused as soon as it
      // arrives, without waiting for the message and before the cast to ErrorKind.
      if (whole.size() > 1 && present > 1) return std::unexpected("a malformed end frame");
      if (whole.size() > 2 && present == 1 && static_cast<std::uint8_t>(whole[2]) > kLastKind) {
        return std::unexpected("a malformed end frame");
      }
      if (reader.take<std::uint8_t>() == 1) {
        const auto kind = static_cast<ErrorKind>(reader.take<std::uint8_t>());
        frame.error = Error(kind, reader.take_text());
      }
      break;
    }
    default:
      return std::unexpected("an unknown frame");
  }
  // Incomplete: the rest is still on its way.
  if (reader.failed()) return std::nullopt;
  // The 1 is the frame's letter, which the reader never saw: a body "abc" has position 11 and 12
  // bytes go. `whole` views pending_, so this erase must follow the last read from it.
  pending_.erase(0, 1 + reader.position(whole.substr(1)));
  return frame;
}

}  // namespace verbolt::http_wire
