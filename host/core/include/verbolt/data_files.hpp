#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace verbolt {

// The directory of the learner's files, or why there is none.
using DataDirectory = std::expected<std::filesystem::path, std::string>;

// $XDG_DATA_HOME (default $HOME/.local/share) joined with the identifier;
// "unknown path" when the environment names neither. Read once, at start-up (AppContext).
DataDirectory application_data_dir(std::string_view identifier);

// Both write their "[<command>] path: ..." line to standard error once the path is known; without
// a directory they fail with "path: " and its reason.
std::expected<std::string, std::string> read_data_file(const DataDirectory& directory,
                                                       std::string_view filename);
std::expected<void, std::string> write_data_file(const DataDirectory& directory,
                                                 std::string_view filename,
                                                 std::string_view contents);
// The same, the contents being the pieces one after the other.
std::expected<void, std::string> write_data_file(const DataDirectory& directory,
                                                 std::string_view filename,
                                                 std::span<const std::string_view> pieces);

// As read_data_file, into `contents`, whose memory is reused: faulting in a megabyte of fresh
// memory costs more than reading the file. Answers the status of the file it read.
std::expected<struct stat, std::string> read_data_file_into(const DataDirectory& directory,
                                                            std::string_view filename,
                                                            std::string& contents);

// Files the learner picked outside the data directory (backups to keep or move elsewhere).
inline constexpr std::size_t kMaxTextFileBytes = 16 * 1024 * 1024;
// Replaces the file with the text the way write_data_file does: never torn, never half there.
std::expected<void, std::string> write_text_file(const std::filesystem::path& path,
                                                 std::string_view text);
// The whole file; refuses anything but a regular file, more than kMaxTextFileBytes and bytes
// that are not UTF-8 text.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

// A write goes to a temporary file beside the target, renamed over it once complete:
// "." + filename + "." + 12 random hex digits + ".tmp", with the filename cut short where the
// whole would exceed NAME_MAX bytes.
std::string temporary_file_name(std::string_view filename, std::uint64_t random);
bool is_temporary_file_name(std::string_view name);

// Temporary files older than this that no write holds any more are removed by the next write.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};
// Removes the temporary files in the directory that were abandoned by a write cut short: those
// at least min_age old (by modification time) that no writer holds locked. Answers how many.
std::size_t remove_stale_temporary_files(const std::filesystem::path& directory,
                                         std::chrono::seconds min_age);

// A path as a double-quoted, escaped string, the way the path lines print it.
std::string quoted_path(std::string_view path);

}  // namespace verbolt
