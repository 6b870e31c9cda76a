/*
 * Gathers build constants, embedded assets and updater settings into one AppContext, and answers
 * an error instead when the start page is absent or an update endpoint is refused.
 */
#include "verbolt/app_context.hpp"

#include "verbolt/build_settings.hpp"

namespace verbolt {

std::expected<AppContext, std::string> build_app_context() {
  return build_app_context_for_site(build::kVendorSite);
}

std::expected<AppContext, std::string> build_app_context_for_site(std::string_view vendor_site) {
  const AssetTable& assets = embedded_assets();
  if (!assets.find_compressed("/index.html")) {
    return std::unexpected("the embedded asset table has no start page \"/index.html\"");
  }
  // The context holds only a pointer to the asset table, so the table must outlive it.
  AppContext context{
      .product_name = "Verbolt",
      .version = std::string(build::kVersion),
      .identifier = std::string(build::kIdentifier),
      .vendor_site = std::string(vendor_site),
      .assets = &assets,
      .updater = updater_settings_from_build(vendor_site),
      .data_dir = application_data_dir(build::kIdentifier),
  };
  if (auto endpoints = check_update_endpoints(context.updater); !endpoints) {
    return std::unexpected(endpoints.error());
  }
  return context;
}

}  // namespace verbolt
