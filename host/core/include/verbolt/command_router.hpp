#pragma once

#include <expected>
#include <functional>
#include <memory>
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
  // All three must outlive the router. A worker still running when the router goes away
  // drops its reply instead of posting it.
  CommandRouter(const AppContext& context, MainThread& main_thread, WindowControl& window);
  ~CommandRouter();
  CommandRouter(const CommandRouter&) = delete;
  CommandRouter& operator=(const CommandRouter&) = delete;

  // Call on the main thread. Checks name and arguments, runs the handler (the blocking ones --
  // http_get, http_post, open_url -- on a worker thread, replying through MainThread::post),
  // and calls reply exactly once.
  void dispatch(std::string_view command, const Json& args, Reply reply, EventSink events);

 private:
  const AppContext& context_;
  WindowControl& window_;
  struct ReplyRoute;  // shared with the workers: the main thread while the router lives
  std::shared_ptr<ReplyRoute> reply_route_;
};

}  // namespace verbolt
