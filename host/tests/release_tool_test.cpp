// tools/release-package.sh makes what the updater reads, verifies and installs.

#include <gtest/gtest.h>

#include "update_fixtures.hpp"
#include "verbolt/minisign.hpp"
#include "verbolt/update_install.hpp"
#include "verbolt/update_manifest.hpp"
#include "verbolt/updater_settings.hpp"

#ifndef VERBOLT_TEST_SOURCE_DIR
#error "VERBOLT_TEST_SOURCE_DIR must name the source tree"
#endif

namespace verbolt {
namespace {

namespace fs = std::filesystem;

// Runs the real script with a fresh key pair, then takes its output along the updater's path:
// parse the manifest, select the platform, decode key and signature, verify the package, install
// it. A change to a file name, field or comment on either side shows up here.
TEST(ReleaseTool, PackagesSignsAndDescribesWhatTheUpdaterInstalls) {
  testing::TempDirectory directory;
  const auto keys = testing::make_minisign_keys(directory.path());
  // The fake release answers `--version` with its own version, as the installer checks.
  const std::string version = VERBOLT_TEST_FAKE_VERSION;
  const std::string program = testing::fake_program();
  const fs::path executable = directory.path() / "built-verbolt";
  testing::write_file(executable, program);
  fs::permissions(executable, fs::perms::owner_all);
  const fs::path out = directory.path() / "dist";
  const std::string script = std::string(VERBOLT_TEST_SOURCE_DIR) + "/tools/release-package.sh";

  // Both runs write to the same output folder, so the second finds the latest.json of the first
  // and has to extend it.
  for (const char* arch : {"x86_64", "aarch64"}) {
    testing::run_command({"/bin/bash",    script,
                          "--version",    version,
                          "--executable", executable.string(),
                          "--secret-key", keys.secret_key_file.string(),
                          "--public-key", keys.public_key_file.string(),
                          "--base-url",   "https://verbolt.app/downloads/",
                          "--notes",      "Faster \"decks\"",
                          "--arch",       arch,
                          "--out",        out.string(),
                          "--pub-date",   "2024-05-01T12:00:00Z"});
  }

  const auto json = nlohmann::json::parse(testing::read_file(out / "latest.json"));
  const auto manifest = parse_update_manifest(json);
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(manifest->version_text, version);
  // The quotes passed in --notes come back unchanged only if the script escapes them when it
  // writes the JSON.
  EXPECT_EQ(manifest->notes, "Faster \"decks\"");
  EXPECT_EQ(manifest->pub_date, "2024-05-01T12:00:00Z");
  ASSERT_TRUE(manifest->platforms.has_value());
  EXPECT_EQ(manifest->platforms->size(), 2u);  // the second run added its platform

  // Selects the entry for the architecture this test was built for, because the package is
  // installed below and its program has to be the one the installer expects.
  const auto entry =
      select_platform(*manifest, std::vector<std::string>{"linux-" + std::string(kUpdateArch)});
  ASSERT_TRUE(entry.has_value()) << entry.error();
  const std::string name = "verbolt-" + version + "-linux-" + std::string(kUpdateArch) + ".tar.gz";
  // The base URL was given with a trailing slash, and the address must still have just one before
  // the file name.
  EXPECT_EQ(entry->url, "https://verbolt.app/downloads/" + name);

  const fs::path package = out / name;
  const auto key = decode_minisign_public_key(keys.public_key_setting());
  const auto signature = decode_minisign_signature(entry->signature);
  ASSERT_TRUE(key.has_value()) << key.error();
  ASSERT_TRUE(signature.has_value()) << signature.error();
  EXPECT_TRUE(signature->prehashed);
  // The trusted comment is signed too, so it ties the package to a version, platform and name. For
  // version 1.0.7 on x86_64 it reads "verbolt 1.0.7 linux-x86_64
  // verbolt-1.0.7-linux-x86_64.tar.gz".
  EXPECT_EQ(signature->trusted_comment,
            "verbolt " + version + " linux-" + std::string(kUpdateArch) + " " + name);
  EXPECT_TRUE(verify_minisign_file(package, *key, *signature).has_value());

  const fs::path installed = directory.path() / "app" / "verbolt";
  fs::create_directories(installed.parent_path());
  // The old program's contents differ from the new one's, so the final comparison proves that the
  // file was replaced.
  testing::write_file(installed, "program 1.0.6");
  fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  InstallOptions options;
  // The installer is told which version to expect; it has to agree with what the packaged program
  // reports.
  options.version = version;
  const auto done = install_update_package(package, installed, options);
  ASSERT_TRUE(done.has_value()) << done.error().message;
  EXPECT_EQ(testing::read_file(installed), program);
}

TEST(ReleaseTool, RefusesAnAddressOtherThanHttps) {
  testing::TempDirectory directory;
  const auto keys = testing::make_minisign_keys(directory.path());
  const fs::path executable = directory.path() / "verbolt";
  testing::write_file(executable, "program");
  fs::permissions(executable, fs::perms::owner_all);
  EXPECT_THROW(testing::run_command(
                   {"/bin/bash", std::string(VERBOLT_TEST_SOURCE_DIR) + "/tools/release-package.sh",
                    "--version", "1.0.7", "--executable", executable.string(), "--secret-key",
                    keys.secret_key_file.string(), "--base-url", "http://verbolt.app/downloads",
                    "--out", (directory.path() / "dist").string()}),
               std::runtime_error);
  // The output folder must not exist either: the refusal has to come before the script writes
  // anything.
  EXPECT_FALSE(fs::exists(directory.path() / "dist"));
}

}  // namespace
}  // namespace verbolt
