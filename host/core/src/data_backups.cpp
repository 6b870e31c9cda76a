/*
 * Copies the data files into folders named by UTC date, once a day or before a reset or an import,
 * and removes folders whose date has passed out of the kept range. Both kinds of backup run
 * through copy_into, which opens the sources, checks the free space, fills a hidden partial folder
 * and renames it to its final name. A successful call then ends by pruning. Nothing is remembered
 * in memory: whether today's copy exists is read from the folder names.
 */
#include "verbolt/data_backups.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "unique_fd.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/text.hpp"
#include "write_all.hpp"

namespace verbolt {
namespace fs = std::filesystem;
namespace {

// copy_into puts this on the folder it is filling, with a dot in front, and prune_backups
// recognises leftovers by both marks, so the two must change together.
constexpr std::string_view kPartialSuffix = ".partial";
// Kept free beyond the copy and another save of the files: the folder's own blocks, and the
// rounding of each file up to whole blocks.
constexpr std::uint64_t kBackupSpareBytes = std::uint64_t{1024} * 1024;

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
  if (name.size() < 10 || name[4] != '-' || name[7] != '-') return {};
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(name[i])) return {};
  }
  // "2024-05-01-before-reset-090507" gives "2024-05-01", while "2024-05-010" gives nothing. The
  // result points into `name`, which must outlive it.
  if (name.size() > 10 && name[10] != '-') return {};
  return name.substr(0, 10);
}

// A data file opened for its copy: regular, never through a symbolic link, never waiting on a
// named pipe.
struct Source {
  std::string_view name;
  UniqueFd file;
  // Taken when the file is opened and used only for the free space sum; copy_to reads to the end
  // whatever this says.
  std::uint64_t size = 0;
  mode_t mode = 0600;
};

std::expected<Source, std::string> open_source(const fs::path& data_dir, std::string_view name) {
  Source source{
      name,
      UniqueFd(::open((data_dir / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)),
      0};
  if (!source.file) {
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, so a link is reported in the same
    // words as other irregular files below.
    return std::unexpected(errno == ELOOP ? std::string("not a regular file")
                                          : os_error_text(errno));
  }
  struct stat status {};
  // Asked of the open descriptor, not the name, so the checks hold for the very file that is
  // copied later.
  if (::fstat(source.file.get(), &status) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string("not a regular file"));
  // No data file of the program's is larger; a copy of a huge sparse file would fill the disk.
  if (static_cast<std::uint64_t>(status.st_size) > kMaxDataFileBytes) {
    return std::unexpected("larger than the limit of " +
                           std::to_string(kMaxDataFileBytes / (std::size_t{1024} * 1024)) + " MiB");
  }
  source.size = static_cast<std::uint64_t>(status.st_size);
  source.mode = status.st_mode & 0777;
  return source;
}

// Reads from the descriptor's current position, so a Source can be copied only once. O_EXCL
// refuses a destination that already exists.
std::expected<void, std::string> copy_to(const Source& source, const fs::path& destination) {
  // As private as the file it copies.
  const UniqueFd out(
      ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.mode));
  if (!out) return std::unexpected(os_error_text(errno));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(source.file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (count == 0) return {};
    if (auto written =
            write_all(out.get(), std::string_view(buffer, static_cast<std::size_t>(count)));
        !written) {
      return std::unexpected(written.error());
    }
  }
}

// Copies the data files that exist into backups/<name>, through a partial folder. With
// `keep_going` a file that cannot be opened is left out (its reason answered) and the others
// still copied; else that fails the copy.
std::expected<std::vector<std::string>, std::string> copy_into(const fs::path& data_dir,
                                                               const std::string& name,
                                                               bool keep_going) {
  // All sources are opened before anything is created, so a refusal leaves no folder behind. The
  // open descriptors also keep to these files if a save renames new ones over their names.
  std::vector<Source> sources;
  std::vector<std::string> left_out;
  std::uint64_t total = 0;
  for (const std::string_view file : kBackedUpFiles) {
    auto source = open_source(data_dir, file);
    if (source) {
      total += source->size;
      sources.push_back(std::move(*source));
      continue;
    }
    // A missing file is no fault: it has never been saved.
    struct stat entry {};
    // lstat looks at the entry itself, so a dangling symbolic link counts as present and is
    // reported, not skipped as missing.
    if (::lstat((data_dir / file).c_str(), &entry) != 0 && errno == ENOENT) continue;
    std::string reason = "backup: " + std::string(file) + " left out: " + source.error();
    if (!keep_going) return std::unexpected(std::move(reason));
    left_out.push_back(std::move(reason));
  }
  // The copy may not take the room the next save of the files needs.
  struct statvfs disk {};
  // If the free space cannot be told, the copy is tried anyway.
  if (::statvfs(data_dir.c_str(), &disk) == 0) {
    const std::uint64_t free_bytes = std::uint64_t{disk.f_bavail} * disk.f_frsize;
    // Files of 3 MiB in total need 2 * 3 + 1 = 7 MiB free.
    const std::uint64_t needed = 2 * total + kBackupSpareBytes;
    if (free_bytes < needed) {
      return std::unexpected("backup: not enough free space (" + std::to_string(needed) +
                             " bytes needed, " + std::to_string(free_bytes) + " free)");
    }
  }

  const fs::path folder = backups_dir(data_dir);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("backup: " + error_text(error));
  const fs::path partial = folder / ("." + name + std::string(kPartialSuffix));
  // Clears what an interrupted copy of the same name left. create_directory accepts an existing
  // folder, and old files in it would then make copy_to fail.
  fs::remove_all(partial, error);
  fs::create_directory(partial, error);
  if (error) return std::unexpected("backup: " + error_text(error));
  auto fail =
      [&](const std::string& cause) -> std::expected<std::vector<std::string>, std::string> {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return std::unexpected("backup: " + cause);
  };
  for (const Source& source : sources) {
    if (auto copied = copy_to(source, partial / source.name); !copied) return fail(copied.error());
  }
  // Within one parent folder the rename is a single step, so the final name never shows a
  // half-filled copy.
  fs::rename(partial, folder / name, error);
  if (error) return fail(error_text(error));
  return left_out;
}

// 09:05:07 UTC gives "090507".
std::string utc_time_of_day(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
  const std::chrono::hh_mm_ss time(seconds - std::chrono::floor<std::chrono::days>(seconds));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return buffer;
}

}  // namespace

// The zero padding makes text order equal date order, which prune_backups relies on.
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

// Data file requests use this too: a name added to the list must also hold JSON when it is
// written.
bool is_backed_up_file(std::string_view filename) {
  return std::ranges::find(kBackedUpFiles, filename) != kBackedUpFiles.end();
}

std::size_t prune_backups(const fs::path& data_dir, std::chrono::system_clock::time_point now) {
  // Dates in YYYY-MM-DD order as text: everything before the oldest kept day goes.
  const std::string oldest_kept = utc_date(now - std::chrono::days(kBackupDays - 1));
  std::error_code error;
  // A missing backup folder sets `error`, so the loop is skipped and the answer is 0.
  fs::directory_iterator entries(backups_dir(data_dir), error);
  std::size_t removed = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    const bool partial = name.starts_with('.') && name.ends_with(kPartialSuffix);
    const std::string_view date = leading_date(name);
    // Partial folders go whatever their date; names without a leading date are left alone.
    if (!partial && (date.empty() || date >= oldest_kept)) continue;
    std::error_code ignored;
    if (fs::remove_all(entries->path(), ignored) > 0) ++removed;
  }
  return removed;
}

std::expected<DailyBackup, std::string> make_daily_backup(
    const fs::path& data_dir, std::chrono::system_clock::time_point now) {
  const std::string today = utc_date(now);
  std::error_code error;
  // Only the bare date counts, so a backup made before a reset or import does not stand in for the
  // day's copy.
  const bool done_today = fs::exists(backups_dir(data_dir) / today, error);
  const bool has_data = std::ranges::any_of(kBackedUpFiles, [&](std::string_view file) {
    struct stat entry {};
    return ::lstat((data_dir / file).c_str(), &entry) == 0;
  });
  DailyBackup backup;
  if (!done_today && has_data) {
    auto copied = copy_into(data_dir, today, true);
    // Returns before the pruning, so a failed copy costs no older backup.
    if (!copied) return std::unexpected(copied.error());
    backup.made = true;
    backup.left_out = std::move(*copied);
  }
  prune_backups(data_dir, now);
  return backup;
}

std::expected<std::string, std::string> make_backup_before(
    const fs::path& data_dir, BackupReason reason, std::chrono::system_clock::time_point now) {
  const std::string base = utc_date(now) +
                           (reason == BackupReason::reset ? "-before-reset-" : "-before-import-") +
                           utc_time_of_day(now);
  // Two in the same second each keep their own folder.
  std::string name = base;
  std::error_code error;
  // The second folder of the same second ends in "-2", the third in "-3".
  for (int n = 2; fs::exists(backups_dir(data_dir) / name, error); ++n) {
    name = base + "-" + std::to_string(n);
  }
  // Unlike the daily copy, one file that exists but cannot be opened fails the whole backup.
  if (auto copied = copy_into(data_dir, name, false); !copied) {
    return std::unexpected(copied.error());
  }
  prune_backups(data_dir, now);
  return name;
}

}  // namespace verbolt
