// get_app_version, resize_window: answered on the main thread, where the window lives.

#include "command_table.hpp"

namespace verbolt::commands {
namespace {

std::expected<Task, std::string> prepare_version(const Arguments&,
                                                 const CommandServices& services) {
  return [version = services.context.version](const Emit&) { return CommandResult(version); };
}

std::expected<Task, std::string> prepare_resize(const Arguments& args,
                                                const CommandServices& services) {
  auto width = args.u32("width");
  if (!width) return std::unexpected(width.error());
  auto height = args.u32("height");
  if (!height) return std::unexpected(height.error());
  // Runs before dispatch returns, so the window outlives the task.
  return [&window = services.window, w = *width, h = *height](const Emit&) {
    return to_result(window.resize_main_window(w, h));
  };
}

constexpr CommandSpec kCommands[] = {
    {"get_app_version", RunOn::main_thread, prepare_version},
    {"resize_window", RunOn::main_thread, prepare_resize},
};

}  // namespace

std::span<const CommandSpec> window_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
