#pragma once

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "verbolt/error_kind.hpp"
#include "verbolt/host_message.hpp"

namespace verbolt {

// The directory of the learner's files, or why there is none.
using DataDirectory = std::expected<std::filesystem::path, std::string>;

// $XDG_DATA_HOME (default $HOME/.local/share) joined with the identifier;
// "unknown path" when the environment names neither. Read once, at start-up (AppContext).
DataDirectory application_data_dir(std::string_view identifier);

// A failure of a data file's read or write: its kind, and the text the commands answer.
using DataFileError = Error;

// No data file is read or written above this size, the limit of a message to the host: a file
// the page could not send back whole is no data file of the program's.
inline constexpr std::size_t kMaxDataFileBytes = kMaxMessageBytes;

// BLAKE2b (128 bits) of the bytes, one piece after the other.
using ContentDigest = std::array<unsigned char, 16>;
ContentDigest content_digest(std::span<const std::string_view> pieces);

// What a read or a write found: the status of the very file it read or wrote (taken from its
// descriptor, never from the name again), and the digest of exactly the bytes read or written.
struct DataFileState {
  struct stat status {};
  ContentDigest digest{};
};

// The data file's path, once the name is a plain file name (checked first) and the directory is
// known.
std::expected<std::filesystem::path, DataFileError> data_file_path(const DataDirectory& directory,
                                                                   std::string_view filename);

// Reads and writes write their "[<command>] path: ..." line to standard error once the path is
// known; without a directory they fail with "path: " and its reason. Only a regular file is read,
// never through a symbolic link, and never one above kMaxDataFileBytes.
std::expected<std::string, DataFileError> read_data_file(const DataDirectory& directory,
                                                         std::string_view filename);
// Replaces the file whatever it holds.
std::expected<DataFileState, DataFileError> write_data_file(const DataDirectory& directory,
                                                            std::string_view filename,
                                                            std::string_view contents);
// The same, the contents being the pieces one after the other.
std::expected<DataFileState, DataFileError> write_data_file(
    const DataDirectory& directory, std::string_view filename,
    std::span<const std::string_view> pieces);
// Replaces the file only while it holds exactly the bytes `over`, else fails with
// ErrorKind::changed_on_disk and leaves the file as the other writer left it. The check is made
// on what the swap itself took out of place, so an outside edit landing at any moment before it
// is kept.
std::expected<DataFileState, DataFileError> write_data_file_over(
    const DataDirectory& directory, std::string_view filename,
    std::span<const std::string_view> pieces, std::string_view over);

// As read_data_file, into `contents`, whose memory is reused: faulting in a megabyte of fresh
// memory costs more than reading the file.
std::expected<DataFileState, DataFileError> read_data_file_into(const DataDirectory& directory,
                                                                std::string_view filename,
                                                                std::string& contents);
// The status of the file as read_data_file would open it, without reading it.
std::expected<struct stat, DataFileError> data_file_status(const DataDirectory& directory,
                                                           std::string_view filename);

// Test seam: called with the target right before a conditional write swaps its file in, and
// right after, so a test can make an outside edit land there. Empty in the program.
using DataFileSwapHook = std::function<void(const std::filesystem::path& target, bool swapped)>;
void set_data_file_swap_hook(DataFileSwapHook hook);

// Files the learner picked outside the data directory (backups to keep or move elsewhere).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{16} * 1024 * 1024;
// Replaces the file with the text the way write_data_file does: never torn, never half there.
std::expected<void, std::string> write_text_file(const std::filesystem::path& path,
                                                 std::string_view text);
// The whole file; refuses anything but a regular file, more than kMaxTextFileBytes, bytes that
// are not UTF-8 and control characters other than tab and line ends.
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
