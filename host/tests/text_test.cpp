/*
 * Checks the replacement of ill-formed UTF-8 and the decoding of percent escapes, with inputs and
 * expected outputs spelled as raw bytes so that the source file's encoding plays no part.
 */
#include "verbolt/text.hpp"

#include <gtest/gtest.h>

namespace verbolt {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  // The literal after \xFF is split because "b" would otherwise be read as another hex digit. F4
  // 90 80 80 would encode U+110000, one past the last code point, and each of its four bytes is
  // replaced.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain", "plain"},
      {"\xC3\xA1gua", "\xC3\xA1gua"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + kReplacement + "b"},
      {"\xE2\x82", kReplacement},                                    // truncated sequence: one
      {"\xC0\xAF", kReplacement + kReplacement},                     // overlong: two
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate: three
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(utf8_lossy(input), output);
    // Input counts as valid exactly when the lossy conversion leaves it unchanged, which ties the
    // two functions together.
    EXPECT_EQ(is_valid_utf8(input), input == output);
  }
}

TEST(PercentDecode, DecodesHexEscapesAndKeepsBrokenOnes) {
  EXPECT_EQ(percent_decode("%C3%A1gua%20fria"), "\xC3\xA1gua fria");
  EXPECT_EQ(percent_decode("%c3%a1"), "\xC3\xA1");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  // %g1 is no hex escape and stays as it is, while the following %41 still becomes "A".
  EXPECT_EQ(percent_decode("%g1%41"), "%g1A");
}

}  // namespace
}  // namespace verbolt
