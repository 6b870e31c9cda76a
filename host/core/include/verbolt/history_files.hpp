#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt {

// Why a history file could not be written or read, as the interface tells the learner.
enum class HistoryProblem {
  missing,    // the folder (or the file) is not there
  read_only,  // no permission, or a read-only file system
  full,       // no space or quota left
  too_large,  // a file beyond kMaxHistoryFileBytes
  not_text,   // bytes that are not UTF-8
  other,
};

struct HistoryError {
  HistoryProblem problem;
  std::string detail;  // the system's text, for the log
};

// The interface's name for a problem ("missing", "read-only", "full", ...).
std::string_view history_problem_name(HistoryProblem problem);

// A history file bigger than this is not read: it cannot be one computer's compacted history.
inline constexpr std::uint64_t kMaxHistoryFileBytes = std::uint64_t{64} * 1024 * 1024;

// Appends complete lines (none: only the repair below) to the file (made when missing) and
// flushes them to disk before answering. A last line that an earlier append left without its
// "\n" (the program killed in the middle) is cut off first: it was never answered as saved.
std::expected<void, HistoryError> append_history_lines(const std::filesystem::path& path,
                                                       std::string_view lines);

// Brings `copy` up to `source`: when the copy holds a beginning of the source that ends at a
// line's end, the rest is appended; otherwise (another file, shrunk, an older copy, the source
// compacted) it is replaced whole. The copy's folder must exist.
std::expected<void, HistoryError> publish_history_copy(const std::filesystem::path& source,
                                                       const std::filesystem::path& copy);

struct HistoryFile {
  std::string name;
  std::string text;  // empty when `problem` says why it was not read
  std::optional<HistoryProblem> problem;
};

// Every regular file in `folder` but `own_name`, with its text; hidden files (a sync service's
// temporary files, its own marker) are skipped.
std::expected<std::vector<HistoryFile>, HistoryError> read_history_folder(
    const std::filesystem::path& folder, std::string_view own_name);

}  // namespace verbolt
