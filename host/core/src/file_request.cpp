/*
 * Turns the path of a request into an asset's key, content type and body. It tries up to four
 * names in turn and ends with the start page, so an unknown path still gets a page, and only a
 * start page that cannot be served gives an error.
 */
#include "verbolt/file_request.hpp"

#include <array>

#include "brotli.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

constexpr std::string_view kStartPage = "index.html";

}  // namespace

std::expected<ServedFile, std::string> resolve_file_request(
    const AssetTable& assets, std::string_view uri_path,
    const std::function<void(std::string_view)>& debug) {
  // "/docs/" becomes "docs", which tries "docs", "docs.html", "docs/index.html" and "index.html".
  // The slash goes before decoding, so a final "%2F" stays in the name.
  if (uri_path.ends_with('/')) uri_path.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(uri_path));
  if (path.empty()) {
    path = kStartPage;
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }

  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html",
                                              std::string(kStartPage)};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string key = "/" + candidates[i];
    const auto compressed = assets.find_compressed(key);
    auto body = compressed ? brotli_decompress(*compressed) : std::nullopt;
    // Empty both for a missing asset and for one that does not decompress.
    if (body) {
      std::string content_type = content_type_for(key, *body);
      return ServedFile{key, std::move(content_type), std::move(*body)};
    }
    if (i + 1 < candidates.size()) {
      const char* miss = compressed ? "does not decompress" : "not found";
      debug("asset \"" + candidates[i] + "\" " + miss + "; trying \"" + candidates[i + 1] + "\"");
    }
  }
  return std::unexpected("asset not found: " + std::string(kStartPage));
}

}  // namespace verbolt
