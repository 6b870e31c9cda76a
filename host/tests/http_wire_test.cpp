/*
 * Sends requests and reply frames through their encoder and back through their decoder, then
 * compares both ends. A request travels as one string and must decode from exactly the bytes that
 * were encoded. Replies are a run of frames that a FrameReader collects with append and hands out
 * with next. That call has three outcomes: an error, an empty optional when more bytes are needed,
 * or one frame.
 */
#include "http_wire.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace verbolt {
namespace {

using namespace http_wire;

// Sets every field that expect_same compares, with different values for the two shorter timeouts
// so that swapping them would show. The body length of 19 is given by hand because the text holds
// a real NUL: 14 bytes of JSON, the NUL, then "tail".
StreamRequest full_request() {
  return {
      .url = "https://example.org/a?b=c",
      .headers = {{"Accept", "application/octet-stream"}, {"X-Empty", ""}},
      .user_agent = "verbolt-updater/1.0.6",
      .timeout = std::chrono::milliseconds(120000),
      .proxy = std::string("http://proxy:3128"),
      .https_only = false,
      .connect_timeout = std::chrono::milliseconds(1500),
      .stall_timeout = std::chrono::milliseconds(2500),
      .post_body = std::string("{\"a\":\"\\u0000\"}\0tail", 19),
  };
}

void expect_same(const StreamRequest& a, const StreamRequest& b) {
  EXPECT_EQ(a.url, b.url);
  // A fatal failure returns from this helper before the loop can index past the end of b.headers.
  ASSERT_EQ(a.headers.size(), b.headers.size());
  for (std::size_t i = 0; i < a.headers.size(); ++i) {
    EXPECT_EQ(a.headers[i].name, b.headers[i].name);
    EXPECT_EQ(a.headers[i].value, b.headers[i].value);
  }
  EXPECT_EQ(a.user_agent, b.user_agent);
  EXPECT_EQ(a.timeout, b.timeout);
  EXPECT_EQ(a.proxy, b.proxy);
  EXPECT_EQ(a.https_only, b.https_only);
  EXPECT_EQ(a.connect_timeout, b.connect_timeout);
  EXPECT_EQ(a.stall_timeout, b.stall_timeout);
  EXPECT_EQ(a.post_body, b.post_body);
}

TEST(HttpWire, ARequestArrivesWholeWithAndWithoutItsOptionalParts) {
  StreamRequest bare;
  bare.url = "https://example.org/";
  for (const StreamRequest& request : {full_request(), bare}) {
    const auto decoded = decode_request(encode_request(request));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    expect_same(*decoded, request);
  }
}

TEST(HttpWire, ATruncatedOrLengthenedRequestIsRefused) {
  const std::string encoded = encode_request(full_request());
  // Tries every proper prefix, from the empty string to one byte short, so no field may be cut
  // without the decoder noticing.
  for (std::size_t length = 0; length < encoded.size(); ++length) {
    EXPECT_FALSE(decode_request(std::string_view(encoded).substr(0, length)).has_value()) << length;
  }
  EXPECT_FALSE(decode_request(encoded + "x").has_value());
}

TEST(HttpWire, FramesComeOutWholeHoweverTheBytesArrive) {
  // 70000 is above 65535, so a body length squeezed into 16 bits would not survive.
  const std::string body(70000, 'b');
  const std::string stream = response_frame({.status = 206, .content_length = 70000}) +
                             body_frame(body) + body_frame({}) +
                             end_frame(std::unexpected(Error(ErrorKind::network, "read: cut off")));
  // One byte at a time splits every frame at every position, 7 makes the cuts drift across frame
  // borders, and the full size delivers all four frames in one append.
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(step);
    FrameReader reader;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < stream.size(); at += step) {
      reader.append(std::string_view(stream).substr(at, step));
      while (true) {
        auto frame = reader.next();
        ASSERT_TRUE(frame.has_value()) << frame.error();
        if (!*frame) break;
        frames.push_back(std::move(**frame));
      }
    }
    EXPECT_TRUE(reader.empty());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].kind, Frame::Kind::response);
    EXPECT_EQ(frames[0].response.status, 206);
    EXPECT_EQ(frames[0].response.content_length, 70000u);
    EXPECT_EQ(frames[1].body, body);
    EXPECT_EQ(frames[2].kind, Frame::Kind::body);
    // An empty body frame is still handed out as a frame, distinct from both "need more bytes" and
    // the end.
    EXPECT_EQ(frames[2].body, "");
    EXPECT_EQ(frames[3].kind, Frame::Kind::end);
    ASSERT_TRUE(frames[3].error);
    EXPECT_EQ(frames[3].error->message, "read: cut off");
    EXPECT_EQ(frames[3].error->kind, ErrorKind::network);
  }
}

TEST(HttpWire, ASuccessfulEndCarriesNoErrorAndAResponseMayHaveNoLength) {
  FrameReader reader;
  reader.append(response_frame({.status = 204, .content_length = std::nullopt}) + end_frame({}));
  const auto response = reader.next();
  ASSERT_TRUE(response.has_value() && response->has_value());
  EXPECT_EQ((*response)->response.content_length, std::nullopt);
  const auto end = reader.next();
  ASSERT_TRUE(end.has_value() && end->has_value());
  EXPECT_EQ((*end)->kind, Frame::Kind::end);
  EXPECT_EQ((*end)->error, std::nullopt);
}

TEST(HttpWire, BytesThatAreNoFrameAreAnError) {
  for (const std::string& bytes :
       {std::string("Z"), std::string("E\x05"),
        std::string("B") + std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)}) {
    FrameReader reader;
    reader.append(bytes);
    // Only an error passes here: an empty optional, meaning "wait for more", would make
    // has_value() true.
    EXPECT_FALSE(reader.next().has_value()) << bytes;
  }
}

}  // namespace
}  // namespace verbolt
