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
  // Finishes the data-file commands already queued (their replies are dropped) so a save asked
  // for just before the window closed still lands, then joins the data-file thread.
  ~CommandRouter();
  CommandRouter(const CommandRouter&) = delete;
  CommandRouter& operator=(const CommandRouter&) = delete;

  // Call on the main thread. Checks name and arguments, runs the handler and calls reply exactly
  // once, on the main thread:
  // - get_app_version, resize_window: right here, before dispatch returns;
  // - read_data_file, write_data_file: on the router's one data-file thread, one after another
  //   in dispatch order, replying through MainThread::post in that same order;
  // - http_get, http_post, open_url: each on a thread of its own, replying through
  //   MainThread::post in whatever order they finish.
  // A worker thread that cannot be started makes the command's error.
  void dispatch(std::string_view command, const Json& args, Reply reply, EventSink events);

 private:
  const AppContext& context_;
  WindowControl& window_;
  struct ReplyRoute;  // shared with the workers: the main thread while the router lives
  std::shared_ptr<ReplyRoute> reply_route_;
  class DataFileQueue;  // started by the first data-file command
  std::unique_ptr<DataFileQueue> data_files_;
};

}  // namespace verbolt
