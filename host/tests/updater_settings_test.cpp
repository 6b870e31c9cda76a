/*
 * Checks the updater settings that the build produces, the rule that endpoints use https, and the
 * filling of placeholders in an endpoint address. The same endpoint check is seen from two sides:
 * called directly on a settings object, and through program start, where its error ends the run
 * with a status. The tests need no network, as addresses are only compared as text.
 */
#include "verbolt/updater_settings.hpp"

#include <gtest/gtest.h>

#include "verbolt/app_context.hpp"
#include "verbolt/build_settings.hpp"
#include "verbolt/startup_thread.hpp"

namespace verbolt {
namespace {

TEST(UpdaterSettings, TheBuildGivesOneEndpointOnTheVendorSite) {
  const auto context = build_app_context();
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->updater.endpoints,
            std::vector<std::string>{std::string(VERBOLT_SITE) +
                                     "/api/updates/check?current_version={{current_version}}"
                                     "&target={{target}}&arch={{arch}}"});
  EXPECT_EQ(context->updater.public_key, build::kUpdatePublicKey);
  EXPECT_EQ(context->updater.self_update, build::kSelfUpdate);
  EXPECT_TRUE(context->updater.install_target.empty());
  EXPECT_FALSE(context->updater.allow_insecure_transport);
  EXPECT_EQ(build::kVersion, "1.0.6");
  EXPECT_EQ(build::kIdentifier, "com.verbolt.desktop");
}

TEST(UpdaterSettings, EveryEndpointMustBeHttps) {
  UpdaterSettings settings;
  EXPECT_TRUE(check_update_endpoints(settings).has_value());  // none set: refused at check time
  // The scheme is compared without regard to case.
  settings.endpoints = {"https://verbolt.app/api/updates/check", "HTTPS://mirror.example/u"};
  EXPECT_TRUE(check_update_endpoints(settings).has_value());

  for (const char* endpoint : {"http://verbolt.app/api/updates/check", "ftp://verbolt.app/u",
                               "verbolt.app/api", "https:///no-host", "file:///etc/passwd", ""}) {
    settings.endpoints = {"https://verbolt.app/u", endpoint};
    const auto checked = check_update_endpoints(settings);
    ASSERT_FALSE(checked.has_value()) << endpoint;
    EXPECT_EQ(checked.error(), "the updater's endpoint \"" + std::string(endpoint) +
                                   "\" is not an https address; updates are only fetched over "
                                   "https");
  }
  // Only the tests' loopback switch lets plain http through.
  settings.endpoints = {"http://127.0.0.1:8080/u"};
  settings.allow_insecure_transport = true;
  EXPECT_TRUE(check_update_endpoints(settings).has_value());
}

TEST(UpdaterSettings, ANonHttpsEndpointStopsTheStartWithStatus101) {
  ::testing::internal::CaptureStderr();
  bool ran = false;
  // The second callback builds the context and the first is the program body. When the build
  // returns an error, the body is skipped, the error goes to stderr and the status is 101.
  const int status = run_with_startup_context(
      [&](const AppContext&) {
        ran = true;
        return 0;
      },
      [] { return build_app_context_for_site("http://verbolt.app"); });
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_FALSE(ran);
  // Only the start is compared, because the quoted endpoint goes on with its query template.
  EXPECT_TRUE(
      line.starts_with("the generated application context failed during its creation: "
                       "the updater's endpoint \"http://verbolt.app/api/updates/check"))
      << line;
}

TEST(UpdaterSettings, FillsThePlaceholdersInTheQueryAndInAnEncodedPath) {
  EXPECT_EQ(fill_endpoint_template(update_endpoint_template("https://verbolt.app"), "1.0.6",
                                   "linux", "x86_64"),
            "https://verbolt.app/api/updates/check?current_version=1.0.6&target=linux&arch=x86_64");
  // Placeholders are also found when their braces are percent-encoded, as in %7B%7Btarget%7D%7D.
  // Values are encoded byte by byte: + becomes %2B, byte 1 becomes %01 and the two bytes of é
  // become %C3%A9, while dots and hyphens stay. bundle_type is filled with nothing.
  EXPECT_EQ(fill_endpoint_template(
                "https://u.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/{{current_version}}"
                "?b={{bundle_type}}&v={{current_version}}",
                "2.0.0-rc.1+build\x01\xC3\xA9", "linux", "aarch64"),
            "https://u.example/linux/aarch64/2.0.0-rc.1%2Bbuild%01%C3%A9"
            "?b=&v=2.0.0-rc.1%2Bbuild%01%C3%A9");
}

TEST(UpdaterSettings, PlatformKeyPartsNameTheBuild) {
  // The target is checked on every build, the architecture only on the two named here.
  EXPECT_EQ(kUpdateTarget, "linux");
#if defined(__x86_64__)
  EXPECT_EQ(kUpdateArch, "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(kUpdateArch, "aarch64");
#endif
}

}  // namespace
}  // namespace verbolt
