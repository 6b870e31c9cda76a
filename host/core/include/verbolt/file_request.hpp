#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "verbolt/asset_table.hpp"

namespace verbolt {

struct ServedFile {
  std::string path;  // the table path that answered, e.g. "/index.html"
  std::string content_type;
  std::string body;  // decompressed bytes
};

// uri_path: the path part of the request address, still percent-encoded.
// debug: receives one line per miss of the fallback chain.
std::expected<ServedFile, std::string> resolve_file_request(
    const AssetTable& assets, std::string_view uri_path,
    const std::function<void(std::string_view)>& debug);

// Content type of a served file from its path and decompressed bytes.
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace verbolt
