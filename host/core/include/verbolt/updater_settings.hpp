#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt {

// The operating system and processor as the update service spells them; joined by "-" they
// are the platform key of the update manifest ("linux-x86_64").
inline constexpr std::string_view kUpdateTarget = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kUpdateArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kUpdateArch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view kUpdateArch = "i686";
#elif defined(__arm__)
inline constexpr std::string_view kUpdateArch = "armv7";
#else
inline constexpr std::string_view kUpdateArch = "unknown";
#endif

struct UpdaterSettings {
  // URL templates with the placeholders {{current_version}}, {{target}}, {{arch}} and
  // {{bundle_type}}, tried in order.
  std::vector<std::string> endpoints;
  // The minisign public-key file's text, base64-encoded into one line; empty: none, and so no
  // package can be verified or installed.
  std::string public_key;
  // Off in builds a package manager installs: checks still work, downloads are refused.
  bool self_update = true;
  // The executable an update replaces; empty means the running one (/proc/self/exe).
  std::filesystem::path install_target;
  // Only for tests against a loopback server: lets endpoints and packages be plain http.
  // Nothing in the program sets it.
  bool allow_insecure_transport = false;
};

// "<site>/api/updates/check?current_version={{current_version}}&target={{target}}&arch={{arch}}"
std::string update_endpoint_template(std::string_view vendor_site);

// The updater's settings from the build: the endpoint on the vendor's site, the public key and
// the self-update switch. A test build (VERBOLT_AUTOMATION) lets VERBOLT_TEST_UPDATE_ENDPOINT and
// VERBOLT_TEST_UPDATE_PUBLIC_KEY replace the endpoint and the key.
UpdaterSettings updater_settings_from_build(std::string_view vendor_site);

// Every endpoint must be an https address (unless the tests' loopback switch is set).
std::expected<void, std::string> check_update_endpoints(const UpdaterSettings& settings);

// Fills in the placeholders of an endpoint template, in the query as written and in a path in
// their percent-encoded form.
std::string fill_endpoint_template(std::string_view endpoint, std::string_view current_version,
                                   std::string_view target, std::string_view arch);

}  // namespace verbolt
