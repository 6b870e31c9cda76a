// The command bridge's input: a message text from the page is decoded against the bridge's
// limits, then its arguments go through the argument checks of every host command (the tasks
// they prepare are never run).

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands/command_table.hpp"
#include "fake_window.hpp"
#include "verbolt/app_context.hpp"
#include "verbolt/folder_watches.hpp"
#include "verbolt/host_message.hpp"
#include "verbolt/updater.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Services {
  verbolt::AppContext context;
  verbolt::testing::FakeWindow window;  // tasks never run, so no dialog ever opens
  std::shared_ptr<verbolt::Updater> updater;
  std::atomic<bool> stop = false;
  verbolt::FolderWatches folder_watches;  // no watch starts: tasks never run

  Services()
      : context(*verbolt::build_app_context()),
        updater(std::make_shared<verbolt::Updater>(context.updater, context.version)) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Services services;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = verbolt::decode_host_message(text);
  if (!message) {
    require(message.error().starts_with("invalid host message: "));
    return 0;
  }
  require(!message->args.is_null());

  for (const auto& group :
       {verbolt::commands::data_file_commands(), verbolt::commands::network_commands(),
        verbolt::commands::window_commands(), verbolt::commands::updater_commands(),
        verbolt::commands::history_commands(), verbolt::commands::reminder_commands()}) {
    for (const auto& spec : group) {
      for (const bool channel : {false, true}) {
        verbolt::Json args = message->args;
        const verbolt::commands::Arguments arguments(spec.name, args);
        const verbolt::commands::CommandServices command_services{
            services.context, services.window, services.updater,
            services.stop,    channel,         services.folder_watches};
        // A dialog command checks its arguments before it asks; the dialog itself is not opened.
        if (spec.prepare_ask != nullptr) {
          auto ask = spec.prepare_ask(arguments, command_services);
          if (!ask) require(!ask.error().empty());
          continue;
        }
        auto task = spec.prepare(arguments, command_services);
        if (!task) require(!task.error().empty());
      }
    }
  }
  return 0;
}
