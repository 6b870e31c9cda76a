#include "verbolt/app_context.hpp"

#ifndef VERBOLT_SITE
#error "VERBOLT_SITE must be defined by the build"
#endif

namespace verbolt {

std::expected<AppContext, std::string> build_app_context() {
  const AssetTable& assets = embedded_assets();
  if (!assets.find_compressed("/index.html")) {
    return std::unexpected("the embedded asset table has no start page \"/index.html\"");
  }
  return AppContext{
      .product_name = "Verbolt",
      .version = "1.0.6",
      .identifier = "com.verbolt.desktop",
      .vendor_site = VERBOLT_SITE,
      .assets = &assets,
  };
}

}  // namespace verbolt
