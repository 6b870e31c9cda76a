#pragma once

#include <expected>
#include <string>

#include "verbolt/asset_table.hpp"

namespace verbolt {

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string vendor_site;
  const AssetTable* assets;
};

// Fails when the embedded table lacks the start page: such a build cannot show anything.
std::expected<AppContext, std::string> build_app_context();

}  // namespace verbolt
