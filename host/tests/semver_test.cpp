/*
 * Checks version parsing, ordering and equality. Most tests go through the version helper, which
 * reports a failed parse and carries on with a default value. Ordering by compare_precedence and
 * equality by == are separate relations, and they differ on build metadata.
 */
#include "verbolt/semver.hpp"

#include <gtest/gtest.h>

namespace verbolt {
namespace {

SemVer version(std::string_view text) {
  auto parsed = parse_semver(text);
  // gtest evaluates the streamed operands only when the check fails, so error() is not called on a
  // successful parse.
  EXPECT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
  return parsed.value_or(SemVer{});
}

TEST(SemVer, ReadsAllParts) {
  const SemVer v = version("1.20.300-rc.1.x-y+build.5");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 20u);
  EXPECT_EQ(v.patch, 300u);
  // Only the first hyphen starts the pre-release part; the one in "x-y" belongs to its identifier.
  EXPECT_EQ(v.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "5"}));
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  // The version with twenty nines is well formed but exceeds the largest 64-bit value,
  // 18446744073709551615, so it must be refused rather than wrap.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
        "1.0.0-a_b", "v1.0.0", " 1.0.0", "1.0.x", "99999999999999999999.0.0", "1.0.0+build..1"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << text;
  }
  // Leading zeros are allowed in build metadata and in alphanumeric pre-release identifiers.
  EXPECT_TRUE(parse_semver("1.0.0-0a+001").has_value());
}

TEST(SemVer, PrecedenceFollowsTheSemanticVersioningExample) {
  // Each ranks strictly below the next.
  const std::vector<std::string> ascending{
      "0.9.9",       "1.0.0-0",      "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0",
      "1.0.1-alpha", "1.0.1",        "1.0.6",         "1.0.10",        "1.2.0",
      "1.10.0",      "2.0.0-rc.1",   "2.0.0",         "10.0.0",
  };
  // Compares all 19 x 19 pairs, so both directions and equality are covered. For "1.0.0-beta.2"
  // against "1.0.0-beta.11", i is 6 and j is 7: less is expected, although "11" sorts before "2"
  // as text.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto order = compare_precedence(version(ascending[i]), version(ascending[j]));
      SCOPED_TRACE(ascending[i] + " vs " + ascending[j]);
      const auto expected = i <=> j;
      EXPECT_TRUE(order == expected);
    }
  }
}

TEST(SemVer, BuildMetadataIsNoPartOfPrecedenceButOfIdentity) {
  EXPECT_TRUE(std::is_eq(compare_precedence(version("1.0.6+a"), version("1.0.6+b"))));
  EXPECT_TRUE(std::is_eq(compare_precedence(version("1.0.6+a"), version("1.0.6"))));
  EXPECT_NE(version("1.0.6+a"), version("1.0.6"));
  EXPECT_EQ(version("1.0.6"), version("1.0.6"));
}

}  // namespace
}  // namespace verbolt
