#include "verbolt/app_context.hpp"

#include <gtest/gtest.h>

#include "verbolt/file_request.hpp"

namespace verbolt {
namespace {

TEST(AppContext, CarriesTheFixedSettingsAndTheEmbeddedTable) {
  const auto context = build_app_context();
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->product_name, "Verbolt");
  EXPECT_EQ(context->version, "1.0.6");
  EXPECT_EQ(context->identifier, "com.verbolt.desktop");
  EXPECT_EQ(context->vendor_site, VERBOLT_SITE);
  EXPECT_EQ(context->assets, &embedded_assets());
}

TEST(EmbeddedAssets, ServeTheStagedStartPageAndGeneratedSiteModule) {
  const auto ignore = [](std::string_view) {};
  const auto start = resolve_file_request(embedded_assets(), "/", ignore);
  ASSERT_TRUE(start.has_value()) << start.error();
  EXPECT_EQ(start->content_type, "text/html");

  const auto site = resolve_file_request(embedded_assets(), "/frame/site.js", ignore);
  ASSERT_TRUE(site.has_value());
  EXPECT_EQ(site->content_type, "text/javascript");
  EXPECT_EQ(site->body, std::string("export const VENDOR_SITE = \"") + VERBOLT_SITE +
                            "\";\nexport const APP_VERSION = \"1.0.6\";\n");
}

TEST(EmbeddedCaBundle, HoldsPemCertificates) {
  const auto bundle = embedded_ca_bundle();
  const std::string_view text(reinterpret_cast<const char*>(bundle.data()), bundle.size());
  EXPECT_GT(bundle.size(), 10000u);
  EXPECT_NE(text.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
}

}  // namespace
}  // namespace verbolt
