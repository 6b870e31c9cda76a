#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "verbolt/app_context.hpp"
#include "verbolt/main_thread.hpp"
#include "verbolt/window_control.hpp"

namespace verbolt {

using Json = nlohmann::json;
using CommandResult = std::expected<Json, std::string>;  // success value or the error text
using Reply = std::function<void(CommandResult)>;        // called exactly once, on the main thread
using EventSink = std::function<void(const Json& event)>;  // progress events of streaming commands

class CommandRouter {
 public:
  // All three must outlive the router and any command still running on a worker thread.
  CommandRouter(const AppContext& context, MainThread& main_thread, WindowControl& window);

  // Call on the main thread. Checks name and arguments, runs the handler (the blocking ones --
  // http_get, http_post, open_url -- on a worker thread, replying through MainThread::post),
  // and calls reply exactly once.
  void dispatch(std::string_view command, const Json& args, Reply reply, EventSink events);

 private:
  const AppContext& context_;
  MainThread& main_thread_;
  WindowControl& window_;
};

}  // namespace verbolt
