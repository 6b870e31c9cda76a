/*
 * Feeds JSON texts to decode_host_message and checks the command, arguments and optional channel
 * that come out, or the exact error for a text that is refused. Accepted and refused inputs sit
 * side by side at the limits for nesting and size, so a limit that moves by one fails a test. The
 * error texts also show the order of the checks, with size coming before UTF-8.
 */
#include "verbolt/host_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace verbolt {
namespace {

// {"command":"write_data_file","args":<depth nested arrays>}
std::string nested_message(int depth) {
  std::string text = R"({"command":"write_data_file","args":)";
  // A depth of 3 gives "[[[" and then "]]]", so depth counts the arrays themselves. It must not be
  // negative, since the cast would turn it into a huge count.
  text.append(static_cast<std::size_t>(depth), '[');
  text.append(static_cast<std::size_t>(depth), ']');
  return text + "}";
}

TEST(HostMessage, DecodesCommandArgsAndChannel) {
  const auto message = decode_host_message(
      R"({"command":"read_data_file","args":{"filename":"a.json"},"channel":"c:1"})");
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->command, "read_data_file");
  EXPECT_EQ(message->args, Json({{"filename", "a.json"}}));
  EXPECT_EQ(message->channel, "c:1");

  // Missing args become an empty object, not null, and a null channel counts as no channel at all.
  const auto bare = decode_host_message(R"({"command":"get_app_version","channel":null})");
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(bare->args, Json::object());
  EXPECT_FALSE(bare->channel.has_value());
}

TEST(HostMessage, TakesArgumentsNestedUpToTheLimit) {
  // The limit is inclusive: this depth is accepted, and one more is refused in the next test.
  const auto message = decode_host_message(nested_message(kMaxArgumentNesting));
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_TRUE(message->args.is_array());
}

TEST(HostMessage, RefusesDeeperNestingBeforeParsingAndNamesTheLimit) {
  // The first depth is 513, the smallest one refused. The far larger ones must give the same
  // ordinary error, however deep the text goes.
  for (const int depth : {kMaxArgumentNesting + 1, 15'000, 1'000'000}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(decode_host_message(nested_message(depth)).error(),
              "invalid host message: args nest deeper than 512 levels");
  }
  // Brackets inside text are not nesting.
  const std::string brackets(100'000, '[');
  EXPECT_TRUE(
      decode_host_message(R"({"command":"x","args":{"t":")" + brackets + R"("}})").has_value());
  const std::string escaped = R"({"command":"x","args":{"t":"\"[[[\\"}})";
  EXPECT_TRUE(decode_host_message(escaped).has_value());
}

TEST(HostMessage, RefusesMessagesAboveTheSizeLimitAndNamesIt) {
  // Text of exactly the limit passes the size check and fails on the next one, cheaply.
  std::string text(kMaxMessageBytes, 'x');
  // 0xFF cannot occur in UTF-8, so the text is already invalid at its first byte.
  text.front() = '\xFF';
  EXPECT_EQ(decode_host_message(text).error(), "invalid host message: not valid UTF-8 text");

  // 64 MiB is 67108864 bytes, so this makes 67108865. The first byte is still invalid, yet the
  // size error is the one expected, which fixes the order of the two checks.
  text.push_back('x');
  EXPECT_EQ(decode_host_message(text).error(),
            "invalid host message: larger than the limit of 64 MiB (67108865 bytes)");
}

TEST(HostMessage, SaysWhatIsWrongWithTheText) {
  const std::string lone = "invalid host message: a string holds a lone surrogate";
  EXPECT_TRUE(
      decode_host_message(R"({"command":"x","args":{"t":"a\ud800b"}})").error().starts_with(lone));
  EXPECT_TRUE(
      decode_host_message(R"({"command":"x","args":{"t":"\udc00"}})").error().starts_with(lone));
  EXPECT_TRUE(decode_host_message(R"({"command":"x","args":{"t":"\ud83d\ude00"}})").has_value());

  EXPECT_EQ(decode_host_message("{\"command\":\"x\",\"args\":\"\xFF\"}").error(),
            "invalid host message: not valid UTF-8 text");
  // Checks just the beginning, leaving the byte position and the parser's own wording free to
  // change.
  EXPECT_TRUE(decode_host_message(R"({"command":"x",)")
                  .error()
                  .starts_with("invalid host message: not JSON (error at byte "));
  // 1e400 is valid JSON syntax but exceeds the largest double, about 1.8e308, so it gets its own
  // message instead of "not JSON".
  EXPECT_EQ(decode_host_message(R"({"command":"x","args":{"n":1e400}})").error(),
            "invalid host message: a number is out of range");
  EXPECT_EQ(decode_host_message("[]").error(),
            "invalid host message: expected an object {command, args}");
  EXPECT_EQ(decode_host_message(R"({"command":3})").error(),
            "invalid host message: expected {command, args} with the command name as text");
  // A number is refused here, whereas null was accepted above as no channel.
  EXPECT_EQ(decode_host_message(R"({"command":"x","channel":7})").error(),
            "invalid host message: the event channel must be text");
}

}  // namespace
}  // namespace verbolt
