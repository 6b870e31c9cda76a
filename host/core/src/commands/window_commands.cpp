// get_app_version, resize_window: answered on the main thread, where the window lives.
// save_text_file, open_text_file: the learner picks the file in the window's native dialog,
// then the file is written or read on the data-file queue.

#include <algorithm>
#include <string_view>

#ifdef VERBOLT_AUTOMATION
#include <cstdlib>
#endif

#include "command_table.hpp"
#include "verbolt/data_files.hpp"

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

// Test builds only: VERBOLT_TEST_CHOOSER_FILE, when set, is the learner's choice and no dialog
// is shown; empty means they cancelled.
bool answer_for_tests(const FileChosen& done) {
#ifdef VERBOLT_AUTOMATION
  if (const char* file = std::getenv("VERBOLT_TEST_CHOOSER_FILE"); file != nullptr) {
    done(*file == '\0' ? FileChoice(std::nullopt) : FileChoice(std::filesystem::path(file)));
    return true;
  }
#endif
  (void)done;
  return false;
}

// What the learner chose, as the rest of the command: `on_file` for a file, `cancelled` else.
template <typename OnFile>
FileChosen then_with_file(Continue then, Json cancelled, OnFile on_file) {
  return [then = std::move(then), cancelled = std::move(cancelled),
          on_file = std::move(on_file)](FileChoice choice) mutable {
    if (!choice) {
      then(std::unexpected(std::move(choice.error())));
    } else if (!*choice) {
      then(Task([cancelled](const Emit&) { return CommandResult(cancelled); }));
    } else {
      then(Task([path = std::move(**choice), on_file](const Emit&) { return on_file(path); }));
    }
  };
}

// The chosen file's text for the page; a file that holds no text is refused as such.
CommandResult opened_text(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  return Json{{"opened", true}, {"name", path.filename().string()}, {"text", std::move(*text)}};
}

std::expected<AskTask, std::string> prepare_save_text(const Arguments& args,
                                                      const CommandServices& services) {
  auto suggested = args.take_text("suggested_name");
  if (!suggested) return std::unexpected(suggested.error());
  if (suggested->empty() ||
      suggested->find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      *suggested == "." || *suggested == "..") {
    return std::unexpected(args.error("suggested_name", "expected a file name without a folder"));
  }
  auto text = args.take_text("text");
  if (!text) return std::unexpected(text.error());
  // What cannot be opened again is not saved.
  if (text->size() > kMaxTextFileBytes) {
    return std::unexpected(args.error(
        "text",
        "larger than " + std::to_string(kMaxTextFileBytes / (std::size_t{1024} * 1024)) + " MiB"));
  }
  // Shared, so the text is never copied on the window's thread.
  auto shared_text = std::make_shared<const std::string>(std::move(*text));
  return [&window = services.window, name = std::move(*suggested), shared_text](Continue then) {
    auto done = then_with_file(std::move(then), Json{{"saved", false}},
                               [shared_text](const std::filesystem::path& path) -> CommandResult {
                                 if (auto written = write_text_file(path, *shared_text); !written) {
                                   return std::unexpected(std::move(written.error()));
                                 }
                                 return Json{{"saved", true}, {"name", path.filename().string()}};
                               });
    if (!answer_for_tests(done)) window.choose_file_to_save(name, std::move(done));
  };
}

std::expected<AskTask, std::string> prepare_open_text(const Arguments&,
                                                      const CommandServices& services) {
  return [&window = services.window](Continue then) {
    auto done = then_with_file(std::move(then), Json{{"opened", false}}, opened_text);
    if (!answer_for_tests(done)) window.choose_file_to_open(std::move(done));
  };
}

constexpr CommandSpec kCommands[] = {
    {"get_app_version", RunOn::main_thread, prepare_version},
    {"resize_window", RunOn::main_thread, prepare_resize},
    {"save_text_file", RunOn::learner_then_data_file_queue, nullptr, prepare_save_text},
    {"open_text_file", RunOn::learner_then_data_file_queue, nullptr, prepare_open_text},
};

}  // namespace

std::span<const CommandSpec> window_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
