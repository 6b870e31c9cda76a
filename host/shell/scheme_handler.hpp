#pragma once

#include <webkit2/webkit2.h>

#include "verbolt/app_context.hpp"

namespace verbolt::shell {

inline constexpr const char* kScheme = "verbolt";
inline constexpr const char* kStartPage = "verbolt://localhost/index.html";

// Serves the interface files from the embedded table under verbolt://localhost/.
// The table must outlive the web context.
// Serves the embedded files and the data files; the context must outlive the web context.
void register_interface_scheme(WebKitWebContext* context, const AppContext& app);

}  // namespace verbolt::shell
