#pragma once

#include <expected>
#include <string>

#include "verbolt/app_context.hpp"

namespace verbolt::shell {

// Builds the application context on a named thread with an 8 MiB stack and waits for it, so the
// build never depends on the main thread's stack size. Aborts when that thread cannot be created.
std::expected<AppContext, std::string> build_app_context_on_startup_thread();

}  // namespace verbolt::shell
