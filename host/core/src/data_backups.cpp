/*
 * Keeps dated copies of the data files under the data directory, one folder per copy, with the UTC
 * date at the start of its name. A save of a backed-up file asks for the day's copy before it
 * replaces anything; a copy made ahead of a reset or an import gets a folder of its own. Both ways
 * fill a hidden partial folder, rename it to its final name and then prune, judging age by the
 * folder name alone.
 */
#include "verbolt/data_backups.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "verbolt/text.hpp"

namespace verbolt {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPartialSuffix = ".partial";

fs::path backups_dir(const fs::path& data_dir) {
  return data_dir / kBackupFolder;
}

std::string error_text(const std::error_code& error) {
  return os_error_text(error.value());
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The leading "YYYY-MM-DD" of a folder name, or nothing.
std::string_view leading_date(std::string_view name) {
  // Checks the shape, not the calendar: a month 13 passes. After ten characters only the end or a
  // dash may follow, so "2031-04-05-before-reset-101500" gives "2031-04-05" and "2031-04-051"
  // gives nothing. The result points into `name`, which must outlive it.
  if (name.size() < 10 || name[4] != '-' || name[7] != '-') return {};
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(name[i])) return {};
  }
  if (name.size() > 10 && name[10] != '-') return {};
  return name.substr(0, 10);
}

// Copies the data files that exist into backups/<name>, through a partial folder.
std::expected<void, std::string> copy_into(const fs::path& data_dir, const std::string& name) {
  const fs::path folder = backups_dir(data_dir);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("backup: " + error_text(error));
  const fs::path partial = folder / ("." + name + std::string(kPartialSuffix));
  // A copy cut short earlier may have left files under this name; they must not end up in the new
  // one.
  fs::remove_all(partial, error);
  fs::create_directory(partial, error);
  if (error) return std::unexpected("backup: " + error_text(error));
  auto fail = [&](const std::error_code& cause) -> std::expected<void, std::string> {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return std::unexpected("backup: " + error_text(cause));
  };
  for (const std::string_view file : kBackedUpFiles) {
    const fs::path source = data_dir / file;
    // A data file that does not exist yet is passed over, so a backup may hold fewer files than
    // the list.
    if (!fs::is_regular_file(source, error)) continue;
    fs::copy_file(source, partial / file, fs::copy_options::overwrite_existing, error);
    if (error) return fail(error);
  }
  // The final name appears only after the last file is copied, so an interrupted copy never passes
  // for the day's backup.
  fs::rename(partial, folder / name, error);
  if (error) return fail(error);
  return {};
}

std::string utc_time_of_day(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
  // Taking off the start of the UTC day leaves the time since midnight: 9:05:07 becomes "090507".
  const std::chrono::hh_mm_ss time(seconds - std::chrono::floor<std::chrono::days>(seconds));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer;
}

}  // namespace

// The zero padding matters: it makes text order equal date order, which pruning relies on.
std::string utc_date(std::chrono::system_clock::time_point when) {
  const std::chrono::year_month_day day(std::chrono::floor<std::chrono::days>(when));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return buffer;
}

std::expected<BackupReason, std::string> backup_reason(std::string_view name) {
  if (name == "reset") return BackupReason::reset;
  if (name == "import") return BackupReason::import;
  return std::unexpected("expected \"reset\" or \"import\"");
}

bool is_backed_up_file(std::string_view filename) {
  return std::ranges::find(kBackedUpFiles, filename) != kBackedUpFiles.end();
}

// Today counts as one of the kept days, hence the minus one: with a limit of 3, the 10th keeps the
// 8th, 9th and 10th. A missing backup folder ends the loop before it starts and gives 0.
std::size_t prune_backups(const fs::path& data_dir, std::chrono::system_clock::time_point now) {
  // Dates in YYYY-MM-DD order as text: everything before the oldest kept day goes.
  const std::string oldest_kept = utc_date(now - std::chrono::days(kBackupDays - 1));
  std::error_code error;
  fs::directory_iterator entries(backups_dir(data_dir), error);
  std::size_t removed = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // Partial folders go whatever their age. The leading dot hides their date from leading_date,
    // so they need this test of their own.
    const bool partial = name.starts_with('.') && name.ends_with(kPartialSuffix);
    const std::string_view date = leading_date(name);
    if (!partial && (date.empty() || date >= oldest_kept)) continue;
    std::error_code ignored;
    if (fs::remove_all(entries->path(), ignored) > 0) ++removed;
  }
  return removed;
}

std::expected<bool, std::string> make_daily_backup(const fs::path& data_dir,
                                                   std::chrono::system_clock::time_point now) {
  const std::string today = utc_date(now);
  std::error_code error;
  const bool done_today = fs::exists(backups_dir(data_dir) / today, error);
  const bool has_data = std::ranges::any_of(kBackedUpFiles, [&](std::string_view file) {
    std::error_code ignored;
    return fs::is_regular_file(data_dir / file, ignored);
  });
  bool made = false;
  // Without data no folder is made: an empty one would count as today's copy and block the real
  // one later in the day.
  if (!done_today && has_data) {
    if (auto copied = copy_into(data_dir, today); !copied) return std::unexpected(copied.error());
    made = true;
  }
  prune_backups(data_dir, now);
  return made;
}

std::expected<std::string, std::string> make_backup_before(
    const fs::path& data_dir, BackupReason reason, std::chrono::system_clock::time_point now) {
  const std::string base = utc_date(now) + (reason == BackupReason::reset ? "-before-reset-"
                                                                          : "-before-import-") +
                           utc_time_of_day(now);
  // Two in the same second each keep their own folder.
  std::string name = base;
  std::error_code error;
  // The first clash gets "-2", the next "-3".
  for (int n = 2; fs::exists(backups_dir(data_dir) / name, error); ++n) {
    name = base + "-" + std::to_string(n);
  }
  if (auto copied = copy_into(data_dir, name); !copied) return std::unexpected(copied.error());
  prune_backups(data_dir, now);
  return name;
}

}  // namespace verbolt
