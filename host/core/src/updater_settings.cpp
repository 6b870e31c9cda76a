#include "verbolt/updater_settings.hpp"

#include <cctype>
#include <cstdlib>

#include "verbolt/build_settings.hpp"

namespace verbolt {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// A scheme, "://" and at least one character of the host.
bool is_address_with(std::string_view url, std::string_view scheme_and_slashes) {
  return starts_with_ignoring_case(url, scheme_and_slashes) &&
         url.size() > scheme_and_slashes.size() && url[scheme_and_slashes.size()] != '/';
}

// Control characters, "+" (a blank in a query) and bytes outside ASCII are percent-encoded.
std::string encode_version(std::string_view version) {
  std::string encoded;
  for (const char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '+') {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      encoded.push_back(c);
    }
  }
  return encoded;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string update_endpoint_template(std::string_view vendor_site) {
  return std::string(vendor_site) +
         "/api/updates/check?current_version={{current_version}}&target={{target}}&arch={{arch}}";
}

UpdaterSettings updater_settings_from_build(std::string_view vendor_site) {
  UpdaterSettings settings{
      .endpoints = {update_endpoint_template(vendor_site)},
      .public_key = std::string(build::kUpdatePublicKey),
      .self_update = build::kSelfUpdate,
      .install_target = {},
      .allow_insecure_transport = false,
  };
#ifdef VERBOLT_AUTOMATION
  // Test builds only: the end-to-end tests point the updater at a local service and a key made
  // at test time. The https rule still applies to the endpoint given here.
  if (const char* endpoint = std::getenv("VERBOLT_TEST_UPDATE_ENDPOINT");
      endpoint != nullptr && *endpoint != '\0') {
    settings.endpoints = {endpoint};
  }
  if (const char* key = std::getenv("VERBOLT_TEST_UPDATE_PUBLIC_KEY");
      key != nullptr && *key != '\0') {
    settings.public_key = key;
  }
#endif
  return settings;
}

std::expected<void, std::string> check_update_endpoints(const UpdaterSettings& settings) {
  for (const auto& endpoint : settings.endpoints) {
    if (is_address_with(endpoint, "https://")) continue;
    if (settings.allow_insecure_transport && is_address_with(endpoint, "http://")) continue;
    return std::unexpected("the updater's endpoint \"" + endpoint +
                           "\" is not an https address; updates are only fetched over https");
  }
  return {};
}

std::string fill_endpoint_template(std::string_view endpoint, std::string_view current_version,
                                   std::string_view target, std::string_view arch) {
  const std::string version = encode_version(current_version);
  std::string url(endpoint);
  // The installer kind of the running program is not known, so that placeholder stands for
  // nothing.
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", version}, {"target", target}, {"arch", arch}, {"bundle_type", ""}};
  for (const auto& [name, value] : values) {
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
    replace_all(url, "{{" + std::string(name) + "}}", value);
  }
  return url;
}

}  // namespace verbolt
