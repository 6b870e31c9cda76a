#include "verbolt/data_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "file_lock.hpp"
#include "unique_fd.hpp"
#include "write_all.hpp"
#include "verbolt/data_backups.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace fs = std::filesystem;
namespace {

std::string errno_text() {
  return os_error_text(errno);
}

// Rejects anything that could reach outside the data directory; NUL would cut the name short.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<fs::path, std::string> data_file_path(const DataDirectory& directory,
                                                    std::string_view filename) {
  if (!is_plain_file_name(filename)) {
    return std::unexpected("path: not a plain file name: " + quoted_path(filename));
  }
  if (!directory) return std::unexpected("path: " + directory.error());
  return *directory / filename;
}

void print_path_line(std::string_view command, const fs::path& path) {
  // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict on the chained operator+.
  std::string line = "[";
  line.append(command).append("] path: ").append(quoted_path(path.native())).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::expected<void, std::string> make_directories(const fs::path& directory) {
  std::string partial;
  const std::string& full = directory.native();
  for (std::size_t position = 1; position <= full.size(); ++position) {
    if (position != full.size() && full[position] != '/') continue;
    partial = full.substr(0, position);
    if (::mkdir(partial.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return std::unexpected(errno_text());
  }
  struct stat status {};
  if (::stat(full.c_str(), &status) != 0) return std::unexpected(errno_text());
  if (!S_ISDIR(status.st_mode)) return std::unexpected(os_error_text(EEXIST));
  return {};
}

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 12;

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// A temporary file is locked by its writer from just after its creation until it has been
// renamed, so one that can be locked (and is not brand new) was abandoned.
bool is_abandoned(const fs::path& path, std::chrono::seconds min_age) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  if (std::chrono::system_clock::now() - modified < min_age) return false;

  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const UniqueFd file(fd);
  // A file system without locks leaves only the age to go by.
  return try_lock(file.get()) != LockTry::held_elsewhere;
}

// Opens a fresh file beside the target, locked; a random suffix keeps two writers apart.
std::expected<std::pair<int, fs::path>, std::string> create_temporary(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temporary =
        target.parent_path() / temporary_file_name(target.filename().native(), random());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Without lock support the file is told apart from an abandoned one by its age alone.
      try_lock(fd);
      return std::pair{fd, std::move(temporary)};
    }
    if (errno != EEXIST) return std::unexpected(errno_text());
  }
  return std::unexpected(os_error_text(EEXIST));
}

// Writes a temporary file, flushes it to disk and renames it over the target, so the file is
// either the old or the new contents, never torn.
std::expected<void, std::string> replace_file(const fs::path& target,
                                             std::span<const std::string_view> pieces) {
  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  UniqueFd file(created->first);
  const fs::path& temporary = created->second;
  // Keeps the lock after the file itself is closed, until the rename is done.
  const UniqueFd lock(::dup(file.get()));

  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  };

  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno_text());
  }
  for (const std::string_view piece : pieces) {
    if (auto written = write_all(file.get(), piece); !written) return fail(written.error());
  }
  if (::fsync(file.get()) != 0) return fail(errno_text());
  if (file.close() != 0) return fail(errno_text());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno_text());

  // Make the rename itself durable; failing here loses nothing already written.
  if (const int directory =
          ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return {};
}

// Reads the rest of an open file. Fails with errno's value, or with EFBIG once more than `limit`
// bytes came (the file may grow while it is read).
std::expected<std::string, int> read_to_end(const UniqueFd& file, std::size_t limit) {
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (count == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(count));
    if (contents.size() > limit) return std::unexpected(EFBIG);
  }
}

void append_escaped_code_point(std::string& out, std::string_view sequence, char32_t code_point) {
  char buffer[16];
  switch (code_point) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code_point));
    out += buffer;
    return;
  }
  out += sequence;
}

}  // namespace

std::string temporary_file_name(std::string_view filename, std::uint64_t random) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%0*llx%s", static_cast<int>(kRandomDigits),
                static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFull),
                kTemporarySuffix.data());
  const std::size_t suffix_length = std::char_traits<char>::length(suffix);
  // A name of up to NAME_MAX bytes is valid, and its temporary name must be too: long names are
  // cut, at a character boundary so the name stays readable.
  std::size_t keep = std::min(filename.size(), std::size_t{NAME_MAX} - 1 - suffix_length);
  if (keep < filename.size()) {
    while (keep > 0 && (static_cast<unsigned char>(filename[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string name = ".";
  name.append(filename.substr(0, keep)).append(suffix);
  return name;
}

bool is_temporary_file_name(std::string_view name) {
  const std::size_t tail = 1 + kRandomDigits + kTemporarySuffix.size();  // ".<digits>.tmp"
  if (name.size() < 1 + 1 + tail || name.front() != '.' || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view digits =
      name.substr(name.size() - kTemporarySuffix.size() - kRandomDigits, kRandomDigits);
  return name[name.size() - tail] == '.' && std::ranges::all_of(digits, is_lower_hex);
}

std::size_t remove_stale_temporary_files(const fs::path& directory, std::chrono::seconds min_age) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  std::size_t removed = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    if (!is_temporary_file_name(path.filename().native()) || !is_abandoned(path, min_age)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

DataDirectory application_data_dir(std::string_view identifier) {
  // Relative values are ignored, as the XDG base directory rules ask.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / identifier;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return fs::path(home) / ".local" / "share" / identifier;
  }
  return std::unexpected("unknown path");
}

std::string quoted_path(std::string_view path) {
  std::string out = "\"";
  while (!path.empty()) {
    const auto lead = static_cast<unsigned char>(path[0]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > path.size() || !is_valid_utf8(path.substr(0, length))) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", lead);
      out += buffer;
      path.remove_prefix(1);
      continue;
    }
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(path[k]) & 0x3F);
    }
    append_escaped_code_point(out, path.substr(0, length), code_point);
    path.remove_prefix(length);
  }
  return out + "\"";
}

std::expected<std::string, std::string> read_data_file(const DataDirectory& directory,
                                                       std::string_view filename) {
  std::string contents;
  if (auto read = read_data_file_into(directory, filename, contents); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return contents;
}

std::expected<void, std::string> write_data_file(const DataDirectory& directory,
                                                 std::string_view filename,
                                                 std::string_view contents) {
  return write_data_file(directory, filename, std::span<const std::string_view>(&contents, 1));
}

std::expected<void, std::string> write_data_file(const DataDirectory& directory,
                                                 std::string_view filename,
                                                 std::span<const std::string_view> pieces) {
  auto path = data_file_path(directory, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("write_data_file", *path);
  if (auto created = make_directories(path->parent_path()); !created) {
    return std::unexpected("create dir: " + created.error());
  }
  // What a write cut short (the program killed, the power lost) left behind.
  remove_stale_temporary_files(path->parent_path(), kStaleTemporaryAge);
  if (is_backed_up_file(filename)) {
    // The day's copy is taken from the files as they are before this save. Failing to make it
    // must not cost the learner the save itself; it is reported and the save goes on.
    if (auto backup = make_daily_backup(path->parent_path(), std::chrono::system_clock::now());
        !backup) {
      const std::string line = "[write_data_file] " + backup.error() + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
  }
  if (auto written = replace_file(*path, pieces); !written) {
    return std::unexpected("write: " + written.error());
  }
  return {};
}

std::expected<struct stat, std::string> read_data_file_into(const DataDirectory& directory,
                                                            std::string_view filename,
                                                            std::string& contents) {
  auto path = data_file_path(directory, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("read_data_file", *path);
  const UniqueFd file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::unexpected("read: " + errno_text());
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected("read: " + errno_text());
  constexpr std::size_t kChunk = 64 * 1024;
  std::size_t used = 0;
  for (;;) {
    // Zero-filling memory already faulted in is cheap.
    contents.resize(std::max(contents.capacity(), used + kChunk));
    const ssize_t count = ::read(file.get(), contents.data() + used, contents.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("read: " + errno_text());
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  contents.resize(used);
  if (!is_valid_utf8(contents)) return std::unexpected("read: stream did not contain valid UTF-8");
  return status;
}

std::expected<void, std::string> write_text_file(const fs::path& path, std::string_view text) {
  if (text.size() > kMaxTextFileBytes) {
    return std::unexpected("write: the text is larger than " +
                           std::to_string(kMaxTextFileBytes / (1024 * 1024)) + " MiB");
  }
  if (auto written = replace_file(path, std::span<const std::string_view>(&text, 1)); !written) {
    return std::unexpected("write: " + written.error());
  }
  return {};
}

std::expected<std::string, std::string> read_text_file(const fs::path& path) {
  // Non-blocking, so a named pipe picked by mistake cannot hold the program up.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return std::unexpected("read: " + errno_text());
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected("read: " + errno_text());
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string("read: not a regular file"));
  const std::string too_large =
      "read: the file is larger than " + std::to_string(kMaxTextFileBytes / (1024 * 1024)) + " MiB";
  if (static_cast<std::uint64_t>(status.st_size) > kMaxTextFileBytes) {
    return std::unexpected(too_large);
  }
  auto contents = read_to_end(file, kMaxTextFileBytes);
  if (!contents) {
    if (contents.error() == EFBIG) return std::unexpected(too_large);
    return std::unexpected("read: " + os_error_text(contents.error()));
  }
  if (!is_valid_utf8(*contents))
    return std::unexpected(std::string("read: the file is not UTF-8 text"));
  return std::move(*contents);
}

}  // namespace verbolt
