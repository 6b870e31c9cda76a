#pragma once

#include <expected>
#include <functional>
#include <string>

#include "verbolt/app_context.hpp"

namespace verbolt {

using ContextBuilder = std::function<std::expected<AppContext, std::string>()>;

// Runs build on a thread named "verbolt-startup" with an 8 MiB stack and waits for it, so
// building the context never depends on the main thread's stack size. An exception thrown by
// build becomes its error. Aborts with "unable to create thread with 8MiB stack" when that
// thread cannot be created.
std::expected<AppContext, std::string> build_on_startup_thread(
    const ContextBuilder& build = build_app_context);

// The exit status of a start-up whose context could not be built.
inline constexpr int kContextFailureStatus = 101;

// Builds the context on the start-up thread, then answers run(context). When building fails,
// writes one line to standard error and answers kContextFailureStatus without calling run.
int run_with_startup_context(const std::function<int(const AppContext&)>& run,
                             const ContextBuilder& build = build_app_context);

}  // namespace verbolt
