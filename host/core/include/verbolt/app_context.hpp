#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "verbolt/asset_table.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/updater_settings.hpp"

namespace verbolt {

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string vendor_site;
  const AssetTable* assets;
  UpdaterSettings updater;
  // Resolved once from the environment at start-up; every file operation uses this one.
  DataDirectory data_dir = std::unexpected(std::string("unknown path"));
};

// Version, identifier, site and updater settings come from the build (build_settings.hpp), the
// data directory from the environment.
// Fails when the embedded table lacks the start page (such a build cannot show anything) and
// when an update endpoint is not an https address.
std::expected<AppContext, std::string> build_app_context();
// The same with another vendor site in place of the build's.
std::expected<AppContext, std::string> build_app_context_for_site(std::string_view vendor_site);

}  // namespace verbolt
