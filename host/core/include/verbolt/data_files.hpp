#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace verbolt {

// $XDG_DATA_HOME (default $HOME/.local/share) joined with the identifier;
// "unknown path" when the environment names neither.
std::expected<std::filesystem::path, std::string> application_data_dir(std::string_view identifier);

// Both write their "[<command>] path: ..." line to standard error once the path is known.
std::expected<std::string, std::string> read_data_file(std::string_view identifier,
                                                       std::string_view filename);
std::expected<void, std::string> write_data_file(std::string_view identifier,
                                                 std::string_view filename,
                                                 std::string_view contents);

// A path as a double-quoted, escaped string, the way the path lines print it.
std::string quoted_path(std::string_view path);

}  // namespace verbolt
