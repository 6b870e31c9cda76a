/*
 * Runs the publication date normaliser, the manifest parser and the platform lookup on fixed
 * inputs held in memory. A manifest test hands JSON to the parser, then checks either the fields
 * that come back or the exact error text; two tests go on to pass the parsed manifest and a list
 * of platform keys to the lookup. Parser and lookup both return a value or an error string, so the
 * tests assert which one is present before reading it. No state is shared, so the tests can run in
 * any order.
 */
#include "verbolt/update_manifest.hpp"

#include <gtest/gtest.h>

#include "verbolt/rfc3339.hpp"

namespace verbolt {
namespace {

using Json = nlohmann::json;

TEST(Rfc3339, WritesTheDateTimeAgainInCanonicalForm) {
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00Z").value(), "2024-05-01T12:30:00Z");
  // RFC 3339 allows lower-case separators; the canonical form has them in upper case.
  EXPECT_EQ(normalize_rfc3339("2024-05-01t12:30:00z").value(), "2024-05-01T12:30:00Z");
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00+00:00").value(), "2024-05-01T12:30:00Z");
  // Both spellings of a zero offset become Z. A non-zero offset such as +02:00 is kept, so the
  // time is not converted to UTC.
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00-00:00").value(), "2024-05-01T12:30:00Z");
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00+02:00").value(), "2024-05-01T12:30:00+02:00");
  // Trailing zeros of the fraction go: .250000 becomes .25, and in the next check .000 disappears
  // together with its point.
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00.250000-05:30").value(),
            "2024-05-01T12:30:00.25-05:30");
  EXPECT_EQ(normalize_rfc3339("2024-05-01T12:30:00.000Z").value(), "2024-05-01T12:30:00Z");
  // 2024 is a leap year, so 29 February exists, and second 60 is accepted as a leap second. The
  // next test refuses second 61 and 29 February 2023.
  EXPECT_EQ(normalize_rfc3339("2024-02-29T23:59:60Z").value(), "2024-02-29T23:59:60Z");
}

TEST(Rfc3339, RefusesOtherForms) {
  // Each string breaks the form in its own way: a missing part, a space for the T, a day the month
  // lacks (31 April), hour 24, a point without digits, an offset without its colon or with hour
  // 24, or text after a complete value. That last one shows that a valid prefix is not enough.
  for (const char* text :
       {"", "2024-05-01", "2024-05-01 12:30:00Z", "2024-05-01T12:30Z", "2024-05-01T12:30:00",
        "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-04-31T00:00:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:61Z",
        "2024-05-01T12:30:00.Z", "2024-05-01T12:30:00+0200", "2024-05-01T12:30:00+24:00",
        "2024-05-01T12:30:00Zjunk", "24-05-01T12:30:00Z", "May 1, 2024"}) {
    EXPECT_FALSE(normalize_rfc3339(text).has_value()) << text;
  }
}

TEST(UpdateManifest, ReadsATopLevelPackage) {
  // The doubled v checks that more than one leading v is stripped: "vv1.2.0" is read as "1.2.0".
  const Json json = {{"version", "vv1.2.0"},
                     {"notes", "Faster decks"},
                     {"pub_date", "2024-05-01T12:30:00+00:00"},
                     {"url", "https://verbolt.app/verbolt-1.2.0.tar.gz"},
                     {"signature", "c2lnbmF0dXJl"},
                     {"extra", 7}};
  const auto manifest = parse_update_manifest(json);
  // The assertion ends the test here on failure, because the lines below dereference the manifest.
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(manifest->version_text, "1.2.0");
  EXPECT_EQ(manifest->notes, "Faster decks");
  EXPECT_EQ(manifest->pub_date, "2024-05-01T12:30:00Z");
  EXPECT_FALSE(manifest->platforms.has_value());
  EXPECT_EQ(manifest->raw, json);  // unknown members kept
  // Without a `platforms` object the entry is built from the top-level url and signature.
  const auto entry = select_platform(*manifest, std::vector<std::string>{"linux-x86_64"});
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->url, "https://verbolt.app/verbolt-1.2.0.tar.gz");
  EXPECT_EQ(entry->signature, "c2lnbmF0dXJl");
}

TEST(UpdateManifest, AcceptsNameForVersionAndNullForOptionalMembers) {
  // `name` stands in when `version` is absent. A null optional member counts as unset, whereas a
  // value of the wrong type, such as the number for `notes` further down, is an error.
  const auto manifest = parse_update_manifest({{"name", "v2.0.0-beta.1"},
                                               {"notes", nullptr},
                                               {"pub_date", nullptr},
                                               {"url", "u"},
                                               {"signature", "s"}});
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(manifest->version_text, "2.0.0-beta.1");
  EXPECT_FALSE(manifest->notes.has_value());
  EXPECT_FALSE(manifest->pub_date.has_value());
}

TEST(UpdateManifest, PlatformsReplaceTheTopLevelPackage) {
  // The top level has a url but no signature, which would fail on its own. It parses because the
  // top-level package is not required once `platforms` is there.
  const Json json = {{"version", "1.2.0"},
                     {"url", "https://ignored"},
                     {"platforms",
                      {{"linux-aarch64", {{"url", "https://a/arm.tar.gz"}, {"signature", "arm"}}},
                       {"linux-x86_64", {{"url", "https://a/x86.tar.gz"}, {"signature", "x86"}}}}}};
  const auto manifest = parse_update_manifest(json);
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  const auto entry = select_platform(*manifest, std::vector<std::string>{"linux-x86_64"});
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->url, "https://a/x86.tar.gz");
  EXPECT_EQ(entry->signature, "x86");

  // A failed lookup does not fall back to the top-level url. The error lists the keys in the order
  // they were given.
  const auto missing =
      select_platform(*manifest, std::vector<std::string>{"darwin-aarch64-app", "darwin-aarch64"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "None of the fallback platforms `[\"darwin-aarch64-app\", \"darwin-aarch64\"]` were "
            "found in the response `platforms` object");
}

TEST(UpdateManifest, NamesWhatIsWrong) {
  struct Case {
    Json json;
    std::string error;
  };
  // nlohmann::json turns a braced list of pairs that start with a string into an object, so an
  // empty array has to be spelled Json::array(). A null url gives the same error as a missing one,
  // and a problem inside `platforms` is reported with the name of its entry.
  const std::vector<Case> cases{
      {{{"version", "1.2.0"}, {"signature", "s"}},
       "the `url` field was not set on the updater response"},
      {{{"version", "1.2.0"}, {"url", "u"}},
       "the `signature` field was not set on the updater response"},
      {{{"version", "1.2.0"}, {"url", nullptr}, {"signature", "s"}},
       "the `url` field was not set on the updater response"},
      {{{"url", "u"}, {"signature", "s"}}, "missing field `version`"},
      {{{"version", 3}, {"url", "u"}, {"signature", "s"}},
       "invalid type for `version`: expected a string"},
      {{{"version", "1.2"}, {"url", "u"}, {"signature", "s"}},
       "invalid value for `version`: unexpected end of input while parsing patch version number"},
      {{{"version", "1.2.0"}, {"notes", 1}, {"url", "u"}, {"signature", "s"}},
       "invalid type for `notes`: expected a string"},
      {{{"version", "1.2.0"}, {"platforms", Json::array()}},
       "invalid type for `platforms`: expected an object"},
      {{{"version", "1.2.0"}, {"platforms", {{"linux-x86_64", {{"url", "u"}}}}}},
       "missing field `signature` in `platforms` entry `linux-x86_64`"},
      {Json::array(), "invalid type: expected the update manifest object"},
  };
  for (const auto& c : cases) {
    // Adds the input JSON to a failure message, since all cases share the same assertions.
    SCOPED_TRACE(c.json.dump());
    const auto manifest = parse_update_manifest(c.json);
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(), c.error);
  }
}

TEST(UpdateManifest, AnInvalidPublicationDateIsNamedWithTheParsersDescription) {
  // The wording after the prefix comes from the date parser and is not pinned; the test only needs
  // the prefix and some text behind it.
  const auto manifest = parse_update_manifest(
      {{"version", "1.2.0"}, {"pub_date", "yesterday"}, {"url", "u"}, {"signature", "s"}});
  ASSERT_FALSE(manifest.has_value());
  EXPECT_TRUE(manifest.error().starts_with("invalid value for `pub_date`: ")) << manifest.error();
  EXPECT_GT(manifest.error().size(), std::string("invalid value for `pub_date`: ").size());
}

}  // namespace
}  // namespace verbolt
