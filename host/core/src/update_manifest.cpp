/*
 * Turns an update server's JSON answer into an UpdateManifest and picks the package for a platform
 * from it. parse_update_body bounds the nesting and parses the text, parse_update_manifest checks
 * the fields, and select_platform reads the result. A parsed manifest holds either a platforms map
 * or both a top-level url and signature, and select_platform relies on that when it dereferences
 * them.
 */
#include "verbolt/update_manifest.hpp"

#include "verbolt/rfc3339.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

using Json = nlohmann::json;

// Treats a JSON null like an absent key. The pointer refers into object, so it must not outlive
// it.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Three outcomes: an absent or null key gives an empty optional, a string gives its text, and
// another type is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const Json& object,
                                                                     const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    return std::unexpected(std::string("invalid type for `") + key + "`: expected a string");
  }
  return value->get<std::string>();
}

std::expected<PlatformEntry, std::string> read_platform_entry(const std::string& key,
                                                              const Json& entry) {
  if (!entry.is_object()) {
    return std::unexpected("invalid entry `" + key + "` in `platforms`: expected an object");
  }
  PlatformEntry result;
  // Pairs each key with the field it fills, so both get the same checks. Both are required, but an
  // empty string passes here.
  for (const auto& [name, target] :
       {std::pair{"url", &result.url}, std::pair{"signature", &result.signature}}) {
    const Json* value = member(entry, name);
    if (value == nullptr) {
      return std::unexpected("missing field `" + std::string(name) + "` in `platforms` entry `" +
                             key + "`");
    }
    if (!value->is_string()) {
      return std::unexpected("invalid type for `" + std::string(name) + "` in `platforms` entry `" +
                             key + "`: expected a string");
    }
    *target = value->get<std::string>();
  }
  return result;
}

// Deep enough for any manifest; a deeper one would overflow the stack when the parsed document
// is copied into the check's result.
constexpr int kMaxManifestNesting = 64;

}  // namespace

std::expected<Json, std::string> parse_update_body(std::string_view body) {
  // The depth is measured on the raw text, before the parser builds nested values: 64 levels pass,
  // 65 are refused.
  if (json_nesting_depth(body, kMaxManifestNesting) > kMaxManifestNesting) {
    return std::unexpected("error decoding response body: nested deeper than " +
                           std::to_string(kMaxManifestNesting) + " levels");
  }
  try {
    return Json::parse(body);
  } catch (const Json::exception& error) {
    return std::unexpected("error decoding response body: " + std::string(error.what()));
  }
}

std::expected<UpdateManifest, std::string> parse_update_manifest(const Json& json) {
  if (!json.is_object()) {
    return std::unexpected(std::string("invalid type: expected the update manifest object"));
  }
  UpdateManifest manifest;
  manifest.raw = json;

  const Json* version = member(json, "version");
  // "name" stands in for a "version" that is absent or null; a version of the wrong type is still
  // an error.
  if (version == nullptr) version = member(json, "name");
  if (version == nullptr) return std::unexpected(std::string("missing field `version`"));
  if (!version->is_string()) {
    return std::unexpected(std::string("invalid type for `version`: expected a string"));
  }
  std::string text = version->get<std::string>();
  // Drops leading "v" letters, so "v1.4.0" becomes "1.4.0". A text of nothing but "v" is erased
  // whole, because npos as a count means up to the end.
  text.erase(0, text.find_first_not_of('v'));
  auto parsed = parse_semver(text);
  if (!parsed) return std::unexpected("invalid value for `version`: " + parsed.error());
  manifest.version_text = std::move(text);
  manifest.version = std::move(*parsed);

  auto notes = optional_text(json, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = std::move(*notes);

  auto pub_date = optional_text(json, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  if (*pub_date) {
    auto normalised = normalize_rfc3339(**pub_date);
    if (!normalised) return std::unexpected("invalid value for `pub_date`: " + normalised.error());
    manifest.pub_date = std::move(*normalised);
  }

  // A platforms object decides the format: this branch returns without looking at a top-level url
  // or signature. Each entry is checked, so a malformed one for another platform rejects the whole
  // manifest.
  if (const Json* platforms = member(json, "platforms")) {
    if (!platforms->is_object()) {
      return std::unexpected(std::string("invalid type for `platforms`: expected an object"));
    }
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, entry] : platforms->items()) {
      auto read = read_platform_entry(key, entry);
      if (!read) return std::unexpected(read.error());
      entries.emplace(key, std::move(*read));
    }
    manifest.platforms = std::move(entries);
    return manifest;
  }

  auto url = optional_text(json, "url");
  if (!url) return std::unexpected(url.error());
  if (!*url)
    return std::unexpected(std::string("the `url` field was not set on the updater response"));
  auto signature = optional_text(json, "signature");
  if (!signature) return std::unexpected(signature.error());
  if (!*signature) {
    return std::unexpected(
        std::string("the `signature` field was not set on the updater response"));
  }
  manifest.url = std::move(*url);
  manifest.signature = std::move(*signature);
  return manifest;
}

std::expected<PlatformEntry, std::string> select_platform(const UpdateManifest& manifest,
                                                          std::span<const std::string> keys) {
  if (!manifest.platforms) return PlatformEntry{*manifest.url, *manifest.signature};
  // The order of the keys is the order of preference; the first one present wins.
  for (const auto& key : keys) {
    if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end()) {
      return it->second;
    }
  }
  std::string tried;
  // dump adds the quotes and escapes, so the keys a and b are listed as "a", "b".
  for (const auto& key : keys) tried += (tried.empty() ? "" : ", ") + Json(key).dump();
  return std::unexpected("None of the fallback platforms `[" + tried +
                         "]` were found in the response `platforms` object");
}

}  // namespace verbolt
