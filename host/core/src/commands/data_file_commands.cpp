// read_data_file, write_data_file: the learner's documents in the data directory.

#include "command_table.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt::commands {
namespace {

std::expected<Task, std::string> prepare_read(const Arguments& args,
                                              const CommandServices& services) {
  auto filename = args.take_text("filename");
  if (!filename) return std::unexpected(filename.error());
  return [identifier = services.context.identifier, name = *filename](const Emit&) {
    return to_result(read_data_file(identifier, name));
  };
}

std::expected<Task, std::string> prepare_write(const Arguments& args,
                                               const CommandServices& services) {
  auto filename = args.take_text("filename");
  if (!filename) return std::unexpected(filename.error());
  auto contents = args.take_text("contents");
  if (!contents) return std::unexpected(contents.error());
  return [identifier = services.context.identifier, name = std::move(*filename),
          text = std::move(*contents)](const Emit&) {
    return to_result(write_data_file(identifier, name, text));
  };
}

constexpr CommandSpec kCommands[] = {
    {"read_data_file", RunOn::data_file_queue, prepare_read},
    {"write_data_file", RunOn::data_file_queue, prepare_write},
};

}  // namespace

std::span<const CommandSpec> data_file_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
