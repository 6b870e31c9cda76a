#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "verbolt/semver.hpp"

namespace verbolt {

struct PlatformEntry {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

// The update service's answer when it offers a version.
struct UpdateManifest {
  std::string version_text;  // as read, leading "v"s removed
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // normalised RFC 3339
  // When present, url and signature below are not used.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  nlohmann::json raw;  // the object as received, unknown members included
};

// The service's answer text as JSON; the error starts "error decoding response body: ".
std::expected<nlohmann::json, std::string> parse_update_body(std::string_view body);

// Unknown members are ignored and null counts as absent. Errors are the texts the updater
// answers ("the `url` field was not set on the updater response", ...).
std::expected<UpdateManifest, std::string> parse_update_manifest(const nlohmann::json& json);

// The package of the first key that the manifest offers (the top-level one without
// `platforms`); the error names the keys tried.
std::expected<PlatformEntry, std::string> select_platform(const UpdateManifest& manifest,
                                                          std::span<const std::string> keys);

}  // namespace verbolt
