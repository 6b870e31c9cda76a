/*
 * Checks is_json_text against texts that must pass and texts that must fail, given either as one
 * string or as a list of pieces. Only the verdict is tested, since the function returns no parsed
 * value.
 */
#include "verbolt/json_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verbolt {
namespace {

TEST(JsonText, TakesWhatJsonParseTakes) {
  const std::string_view texts[] = {
      "{}",
      "[]",
      "null",
      "true",
      "false",
      "0",
      "-0",
      "12.5e-3",
      "1E+2",
      "\"\"",
      " \t\r\n{ \"a\" : [ 1 , { } , [ ] , \"x\" ] } \n",
      "{\"a\":{\"b\":{\"c\":[null,true,false]}}}",
      "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD800\"",  // a lone surrogate escaped
      "\"Ol\xC3\xA1 \x7F\"",
      "{\"a\":1,\"a\":2}",  // duplicate names: the last wins, still JSON
  };
  for (const std::string_view text : texts) {
    EXPECT_TRUE(is_json_text(text)) << text;
  }
}

TEST(JsonText, RefusesWhatJsonParseRefuses) {
  using namespace std::string_view_literals;
  // The sv suffix matters for the text with a NUL inside quotes: it keeps all three bytes, where a
  // plain literal would end at the NUL and test only an unclosed string.
  const std::string_view texts[] = {
      ""sv,
      " "sv,
      "{"sv,
      "}",
      "[1,]",
      "{\"a\":1,}",
      "{,}",
      "[,1]",
      "{\"a\"}",
      "{\"a\":}",
      "{a:1}",
      "{'a':1}",
      "01",
      "1.",
      ".5",
      "+1",
      "-",
      "1e",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "True",
      "\"a",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\u12G4\"",
      "\"a\tb\""sv,
      "\"\0\""sv,
      "{} {}",
      "[] x",
      "\xEF\xBB\xBF{}",  // a byte-order mark
      "{\"a\":1}\x0B",
      "[1 2]",
      "{\"a\" 1}",
      "[\"a\":1]",
      "{\"a\":1]",
      "[}",
  };
  for (const std::string_view text : texts) {
    EXPECT_FALSE(is_json_text(text)) << text;
  }
}

TEST(JsonText, ReadsPiecesAsOneTextAndAnyDepth) {
  const std::vector<std::string_view> pieces = {"{\"a", "", "\":[1", "2,\"\\", "u00e9\"]}"};
  EXPECT_TRUE(is_json_text(pieces));
  // The literal true is whole once joined, but the array and object stay open.
  const std::vector<std::string_view> cut = {"{\"a\":[1", "2,tr", "ue"};
  EXPECT_FALSE(is_json_text(cut));

  // Far deeper than any recursion would survive.
  const std::size_t depth = 1'000'000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(is_json_text(deep));
  EXPECT_FALSE(is_json_text(deep.substr(0, deep.size() - 1)));
}

}  // namespace
}  // namespace verbolt
