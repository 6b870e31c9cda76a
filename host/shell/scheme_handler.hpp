#pragma once

#include <webkit2/webkit2.h>

#include "verbolt/asset_table.hpp"

namespace verbolt::shell {

inline constexpr const char* kScheme = "verbolt";
inline constexpr const char* kStartPage = "verbolt://localhost/index.html";

// Serves the interface files from the embedded table under verbolt://localhost/.
// The table must outlive the web context.
void register_interface_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace verbolt::shell
