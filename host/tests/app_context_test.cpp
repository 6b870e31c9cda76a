/*
 * Checks what is built into the program: the first test builds the context and compares its fixed
 * settings, and the others read the embedded data directly, the interface files through
 * resolve_file_request and the certificates as plain text.
 */
#include "verbolt/app_context.hpp"

#include <gtest/gtest.h>

#include "verbolt/build_settings.hpp"
#include "verbolt/file_request.hpp"

namespace verbolt {
namespace {

TEST(AppContext, CarriesTheFixedSettingsAndTheEmbeddedTable) {
  const auto context = build_app_context();
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->product_name, "Verbolt");
  EXPECT_EQ(context->version, build::kVersion);
  EXPECT_EQ(context->identifier, "com.verbolt.desktop");
  EXPECT_EQ(context->vendor_site, VERBOLT_SITE);
  // Compares addresses: the context must point at the one embedded table, not at a copy with equal
  // contents.
  EXPECT_EQ(context->assets, &embedded_assets());
}

// The generated site module is bundled into app.js with the rest, so the page knows the vendor
// site and the release without a request of its own.
TEST(EmbeddedAssets, ServeTheStartPageAndABundleCarryingTheSiteAndRelease) {
  const auto ignore = [](std::string_view) {};
  const auto start = resolve_file_request(embedded_assets(), "/", ignore);
  ASSERT_TRUE(start.has_value()) << start.error();
  EXPECT_EQ(start->content_type, "text/html");
  EXPECT_NE(start->body.find("src=\"app.js\""), std::string::npos);

  const auto bundle = resolve_file_request(embedded_assets(), "/app.js", ignore);
  ASSERT_TRUE(bundle.has_value()) << bundle.error();
  EXPECT_EQ(bundle->content_type, "text/javascript");
  // The quotes are part of the search text, so only a whole string literal matches: for release
  // 1.0.6, a bundle holding just "1.0.60" would fail.
  const std::string site = "\"" VERBOLT_SITE "\"";
  std::string release = "\"";
  release.append(build::kVersion).push_back('"');
  for (const std::string& quoted : {site, release}) {
    EXPECT_NE(bundle->body.find(quoted), std::string::npos) << quoted;
  }
}

TEST(EmbeddedCaBundle, HoldsPemCertificates) {
  const auto bundle = embedded_ca_bundle();
  const std::string_view text(reinterpret_cast<const char*>(bundle.data()), bundle.size());
  EXPECT_GT(bundle.size(), 10000u);
  EXPECT_NE(text.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
}  // namespace verbolt
