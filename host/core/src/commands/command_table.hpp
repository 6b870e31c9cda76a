#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "verbolt/app_context.hpp"
#include "verbolt/command_router.hpp"
#include "verbolt/folder_watches.hpp"
#include "verbolt/updater.hpp"
#include "verbolt/window_control.hpp"

namespace verbolt::commands {

// Where a command runs; the disk and the network must never hold up the window.
enum class RunOn {
  main_thread,
  data_file_queue,  // serial, so reads and writes take effect in the order they were asked
  own_thread,       // a worker of its own, joined when the router goes
  // First the learner answers a dialog on the main thread, which may take minutes; the rest
  // then runs on the data-file queue.
  learner_then_data_file_queue,
};

// Emit and Task, a command with its arguments bound in, are declared beside the router.

// The rest of a command once the learner has answered, or the command's error.
using Continue = std::function<void(std::expected<Task, std::string> rest)>;
// The first stage of a RunOn::learner_then_data_file_queue command, on the main thread: it calls
// `then` exactly once, on the main thread, usually long after it returned.
using AskTask = std::function<void(Continue then)>;

// What a command may use besides its arguments.
struct CommandServices {
  const AppContext& context;
  WindowControl& window;
  const std::shared_ptr<Updater>& updater;
  const std::atomic<bool>& stop;  // set when the program ends; blocking work checks it
  bool has_event_channel;         // the caller gave a channel for progress events
  FolderWatches& folder_watches;
};

struct CommandSpec {
  std::string_view name;
  RunOn where;
  // Checks the arguments (the handler never sees bad ones) and binds them into the task.
  std::expected<Task, std::string> (*prepare)(const Arguments& args,
                                              const CommandServices& services);
  // Instead of prepare, for RunOn::learner_then_data_file_queue.
  std::expected<AskTask, std::string> (*prepare_ask)(const Arguments& args,
                                                     const CommandServices& services) = nullptr;
};

// One group per source file.
std::span<const CommandSpec> data_file_commands();
std::span<const CommandSpec> network_commands();
std::span<const CommandSpec> window_commands();
std::span<const CommandSpec> updater_commands();
std::span<const CommandSpec> history_commands();
std::span<const CommandSpec> reminder_commands();

// The error is a message or an Error.
template <typename Failure>
CommandResult to_result(std::expected<std::string, Failure> text) {
  if (!text) return std::unexpected(Error(std::move(text.error())));
  return Json(std::move(*text));
}

template <typename Failure>
CommandResult to_result(std::expected<void, Failure> done) {
  if (!done) return std::unexpected(Error(std::move(done.error())));
  return Json(nullptr);
}

}  // namespace verbolt::commands
