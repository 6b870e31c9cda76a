// read_data_file, write_data_file: the learner's documents in the data directory;
// backup_data_files: a copy of both right before the interface replaces them (reset, import).

#include "command_table.hpp"
#include "verbolt/data_backups.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt::commands {
namespace {

// Each command here has two stages. The prepare function runs inside dispatch and takes the
// arguments out of the JSON object, so a bad one is answered before anything is queued. The task
// it returns does the disk work later on the data-file queue. By then the services and arguments
// are gone, so the task owns its directory and texts.
std::expected<Task, std::string> prepare_read(const Arguments& args,
                                              const CommandServices& services) {
  auto filename = args.take_text("filename");
  if (!filename) return std::unexpected(filename.error());
  return [directory = services.context.data_dir, name = *filename](const Emit&) {
    auto read = read_data_file(directory, name);
    if (!read) return CommandResult(std::unexpected(std::move(read.error().message)));
    return CommandResult(Json(std::move(*read)));
  };
}

std::expected<Task, std::string> prepare_write(const Arguments& args,
                                               const CommandServices& services) {
  auto filename = args.take_text("filename");
  if (!filename) return std::unexpected(filename.error());
  auto contents = args.take_text("contents");
  if (!contents) return std::unexpected(contents.error());
  // Moved, not copied: the document can be tens of megabytes.
  return [directory = services.context.data_dir, name = std::move(*filename),
          text = std::move(*contents)](const Emit&) {
    auto written = write_data_file(directory, name, text);
    if (!written) return CommandResult(std::unexpected(std::move(written.error().message)));
    return CommandResult(Json(nullptr));
  };
}

std::expected<Task, std::string> prepare_backup(const Arguments& args,
                                                const CommandServices& services) {
  auto name = args.take_text("reason");
  if (!name) return std::unexpected(name.error());
  auto reason = backup_reason(*name);
  // Reads as: invalid args "reason" for command "backup_data_files": <problem>.
  if (!reason) return std::unexpected(args.error("reason", reason.error()));
  return [directory = services.context.data_dir, why = *reason](const Emit&) -> CommandResult {
    // data_dir holds a path or the reason there is none, which surfaces only when the task runs.
    if (!directory) return std::unexpected("path: " + directory.error());
    // Writes queued earlier have finished by now, so the copy includes them; the time is the
    // task's start, not the request's.
    auto folder = make_backup_before(*directory, why, std::chrono::system_clock::now());
    if (!folder) return std::unexpected(folder.error());
    return Json{{"folder", *folder}};
  };
}

constexpr CommandSpec kCommands[] = {
    {"read_data_file", RunOn::data_file_queue, prepare_read},
    {"write_data_file", RunOn::data_file_queue, prepare_write},
    {"backup_data_files", RunOn::data_file_queue, prepare_backup},
};

}  // namespace

std::span<const CommandSpec> data_file_commands() {
  // The router's table keeps pointers to these entries, so the array must have static storage.
  return kCommands;
}

}  // namespace verbolt::commands
