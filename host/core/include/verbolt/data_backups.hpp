#pragma once

// Copies of the learner's two data files in "backups/" beside them: one a day, made at the
// first save of the day from the files as they were before it, and one right before a reset or
// an import replaces them. Folders of the last kBackupDays days (UTC dates, today included) are
// kept; older ones go when the next copy is made.
//
//   backups/2026-12-15/                     the day's copy
//   backups/2026-12-15-before-reset-143000/ right before a reset at 14:30:00 UTC
//
// A folder appears whole or not at all: the files are copied into a hidden ".<name>.partial"
// folder that is then renamed; one left by a copy cut short is removed by the next copy.
// Only regular files are copied, never through a symbolic link, and a copy is made only while
// the disk keeps room for another save of the files after it.

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt {

inline constexpr std::string_view kBackupFolder = "backups";
inline constexpr int kBackupDays = 7;
inline constexpr std::array<std::string_view, 2> kBackedUpFiles = {"app_data.json",
                                                                   "user_custom.json"};

// "YYYY-MM-DD" of the UTC day of `when`.
std::string utc_date(std::chrono::system_clock::time_point when);

// The events before which the data is copied, and how they name their folder.
enum class BackupReason { reset, import };
// "reset" and "import"; anything else is no reason.
std::expected<BackupReason, std::string> backup_reason(std::string_view name);

struct DailyBackup {
  bool made = false;
  // Why each data file that could not be copied was left out of the day's copy.
  std::vector<std::string> left_out;
};

// The day's copy, when `data_dir` has no copy of today yet and holds at least one of the data
// files. A file that cannot be copied (unreadable, not a regular file) is left out and the other
// still copied. Old copies are pruned either way.
std::expected<DailyBackup, std::string> make_daily_backup(
    const std::filesystem::path& data_dir, std::chrono::system_clock::time_point now);

// A copy right before `reason` (made even when one of the files is missing; none is an empty
// folder). Answers the folder's name. Old copies are pruned.
std::expected<std::string, std::string> make_backup_before(
    const std::filesystem::path& data_dir, BackupReason reason,
    std::chrono::system_clock::time_point now);

// Removes the backup folders dated before the last kBackupDays days, and partial folders.
// Folders whose names do not start with a date are left alone. Answers how many went.
std::size_t prune_backups(const std::filesystem::path& data_dir,
                          std::chrono::system_clock::time_point now);

// Whether a write of `filename` is a save of the learner's data (and so may make the day's copy).
bool is_backed_up_file(std::string_view filename);

}  // namespace verbolt
