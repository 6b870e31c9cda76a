#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "verbolt/app_context.hpp"
#include "verbolt/error_kind.hpp"
#include "verbolt/main_thread.hpp"
#include "verbolt/window_control.hpp"

namespace verbolt {

class SerialWorker;
class Updater;
class FolderWatches;
class WorkerThreads;

using Json = nlohmann::json;
using CommandResult = std::expected<Json, Error>;  // success value or the error
using Reply = std::function<void(CommandResult)>;  // called exactly once, on the main thread
// The caller's channel for progress events of a streaming command; called on the main thread,
// in order, and always before the command's reply. Empty when the caller gave no channel.
using EventSink = std::function<void(const Json& event)>;
using DebugLog = std::function<void(std::string_view line)>;

namespace commands {  // the command table (src/commands/command_table.hpp)
struct CommandSpec;
struct CommandServices;
// Hands a progress event of the running command to the caller's channel, in order.
using Emit = std::function<void(const Json& event)>;
// A command with its checked arguments bound in. A task that runs off the main thread owns
// copies of what it uses, except the router's stop flag (the router joins its workers first).
using Task = std::function<CommandResult(const Emit& emit)>;
}  // namespace commands

// Routes host commands by name through a table (one source file per group under
// src/commands/): each entry checks the arguments, binds them into a task and says where it runs.
class CommandRouter {
 public:
  // All three must outlive the router. `log` takes the updater's debug lines, from any thread.
  CommandRouter(const AppContext& context, MainThread& main_thread, WindowControl& window,
                DebugLog log = {});
  // Stops requests, update downloads and unpacking, waits for a replacement of the executable
  // that has begun and joins every worker (their replies are dropped), then finishes the
  // data-file commands already queued (replies dropped too) so a save asked for just before the
  // window closed still lands, and joins the data-file thread.
  ~CommandRouter();
  CommandRouter(const CommandRouter&) = delete;
  CommandRouter& operator=(const CommandRouter&) = delete;

  // Call on the main thread. Checks name and arguments, runs the handler and calls reply exactly
  // once, on the main thread:
  // - get_app_version, resize_window, plugin:updater|cancel: right here, before dispatch
  //   returns;
  // - read_data_file, write_data_file, backup_data_files: on the router's one data-file thread,
  //   one after another in dispatch order, replying through MainThread::post in that same order;
  // - http_get, http_post, open_url and the other plugin:updater| commands: each on a worker
  //   thread of its own, posting events and reply through MainThread::post in whatever order
  //   they finish;
  // - save_text_file, open_text_file: a native dialog on the main thread first, then the file on
  //   the data-file thread; a dialog answered after the router is gone answers nothing.
  // A worker thread that cannot be started makes the command's error.
  void dispatch(std::string_view command, Json args, Reply reply, EventSink events);

  // Call once at start: removes, on a worker thread, what updates cut short by a crash left
  // behind (Updater::remove_leftovers).
  void remove_update_leftovers();

 private:
  void queue_data_file_task(commands::Task task, Reply reply, EventSink events);
  void ask_then_queue(const commands::CommandSpec& spec, std::string_view command, Json& args,
                      const commands::CommandServices& services, Reply reply, EventSink events);

  const AppContext& context_;
  WindowControl& window_;
  std::shared_ptr<Updater> updater_;  // shared with the workers running its commands
  struct ReplyRoute;  // shared with the workers: the main thread while the router lives
  std::shared_ptr<ReplyRoute> reply_route_;
  std::atomic<bool> stop_ = false;            // set when the router goes; ends running requests
  std::unique_ptr<SerialWorker> data_files_;  // started by the first data-file command
  // Before the workers: their threads wait in these watches until stopped.
  std::unique_ptr<FolderWatches> folder_watches_;
  std::unique_ptr<WorkerThreads> workers_;
  // Dialogs answered later hold a weak reference: they answer only while the router lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace verbolt
