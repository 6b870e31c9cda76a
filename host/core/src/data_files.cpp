#include "verbolt/data_files.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>  // renameat2
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "file_lock.hpp"
#include "read_to_end.hpp"
#include "unique_fd.hpp"
#include "verbolt/data_backups.hpp"
#include "verbolt/text.hpp"
#include "write_all.hpp"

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

DataFileError error_of(std::string_view prefix, int error_number) {
  return {error_number == ENOENT ? ErrorKind::not_found : ErrorKind::system,
          std::string(prefix) + os_error_text(error_number)};
}

DataFileError read_error(ErrorKind kind, std::string_view reason) {
  return {kind, "read: " + std::string(reason)};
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

DataFileError too_large_to_read() {
  return read_error(ErrorKind::too_large,
                    "the file is larger than the limit of " +
                        std::to_string(kMaxDataFileBytes / (std::size_t{1024} * 1024)) + " MiB");
}

DataFileSwapHook& swap_hook() {
  static DataFileSwapHook hook;
  return hook;
}

void fsync_directory(const fs::path& directory) {
  if (const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file holds exactly `expected`, read from its start.
bool holds_exactly(int fd, std::string_view expected) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != expected.size()) {
    return false;
  }
  char buffer[64 * 1024];
  std::size_t at = 0;
  for (;;) {
    const ssize_t count = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(at));
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) return at == expected.size();
    const auto size = static_cast<std::size_t>(count);
    if (size > expected.size() - at ||
        expected.substr(at, size) != std::string_view(buffer, size)) {
      return false;
    }
    at += size;
  }
}

// The new contents in a temporary file beside the target, flushed to disk but not yet in place;
// removed again unless placed.
class StagedFile {
 public:
  StagedFile(UniqueFd file, fs::path temporary)
      : file_(std::move(file)), temporary_(std::move(temporary)) {}
  StagedFile(StagedFile&& other) noexcept
      : file_(std::move(other.file_)),
        temporary_(std::move(other.temporary_)),
        placed_(std::exchange(other.placed_, true)) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile() {
    if (!placed_) ::unlink(temporary_.c_str());
  }

  // Renames it over the target, whatever that is.
  std::expected<struct stat, std::string> place(const fs::path& target) {
    if (::rename(temporary_.c_str(), target.c_str()) != 0) return std::unexpected(errno_text());
    placed_ = true;
    if (const auto& hook = swap_hook()) hook(target, true);
    // Makes the rename itself durable; failing here loses nothing already written.
    fsync_directory(target.parent_path());
    return status();
  }

  // Swaps it in while the target holds exactly `over` (the kinds: changed_on_disk, system).
  std::expected<struct stat, DataFileError> place_over(const fs::path& target,
                                                       std::string_view over);

 private:
  std::expected<struct stat, std::string> status() const {
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return std::unexpected(errno_text());
    return status;
  }

  UniqueFd file_;  // still open: holds the lock and tells the status of what was written
  fs::path temporary_;
  bool placed_ = false;
};

std::expected<struct stat, DataFileError> StagedFile::place_over(const fs::path& target,
                                                                 std::string_view over) {
  const DataFileError changed{ErrorKind::changed_on_disk, "changed on disk since it was read"};
  auto& hook = swap_hook();
  // Held open (and locked, so no cleaner takes it for an abandoned temporary file once it has
  // its name): what the swap puts in its place is checked through it.
  const UniqueFd old(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!old) return std::unexpected(changed);
  try_lock(old.get());
  struct stat old_status {};
  if (::fstat(old.get(), &old_status) != 0) return std::unexpected(error_of("write: ", errno));
  if (hook) hook(target, false);

  auto taken_out_is_old = [&](const fs::path& where) {
    struct stat there {};
    return ::lstat(where.c_str(), &there) == 0 && same_file(there, old_status) &&
           holds_exactly(old.get(), over);
  };
  // Nothing on Linux renames "only if still that file", but an exchange does the next best: it
  // takes out exactly what stood there at that instant, to be looked at afterwards.
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return std::unexpected(changed);
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      return std::unexpected(error_of("write: ", errno));
    }
    // A file system without exchanges: checked right before an ordinary rename, which leaves
    // only the moment between the two to an outside edit.
    if (!taken_out_is_old(target)) return std::unexpected(changed);
    auto placed = place(target);
    if (!placed)
      return std::unexpected(DataFileError{ErrorKind::system, "write: " + placed.error()});
    return *placed;
  }
  if (hook) hook(target, true);
  if (taken_out_is_old(temporary_)) {
    placed_ = true;
    ::unlink(temporary_.c_str());
    fsync_directory(target.parent_path());
    auto written = status();
    if (!written)
      return std::unexpected(DataFileError{ErrorKind::system, "write: " + written.error()});
    return *written;
  }
  // Another program's file came in meanwhile: it goes back under its name, and this write is
  // made again over it. The name given back is removed only while it is still this write's file.
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat mine {};
    struct stat there {};
    if (::fstat(file_.get(), &mine) != 0 || ::lstat(temporary_.c_str(), &there) != 0 ||
        !same_file(mine, there)) {
      placed_ = true;
    }
  } else {
    placed_ = true;
  }
  fsync_directory(target.parent_path());
  return std::unexpected(changed);
}

// Writes the pieces into a temporary file beside the target and flushes it to disk.
std::expected<StagedFile, std::string> stage_file(const fs::path& target,
                                                  std::span<const std::string_view> pieces) {
  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  UniqueFd file(created->first);
  StagedFile staged(UniqueFd(::dup(file.get())), std::move(created->second));

  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(file.get(), existing.st_mode & 07777) != 0) return std::unexpected(errno_text());
  }
  for (const std::string_view piece : pieces) {
    if (auto written = write_all(file.get(), piece); !written) {
      return std::unexpected(written.error());
    }
  }
  if (::fsync(file.get()) != 0) return std::unexpected(errno_text());
  // Closing the written descriptor reports a late write error; the duplicate keeps the lock.
  if (file.close() != 0) return std::unexpected(errno_text());
  return staged;
}

// Writes a temporary file, flushes it to disk and renames it over the target, so the file is
// either the old or the new contents, never torn.
std::expected<void, std::string> replace_file(const fs::path& target,
                                              std::span<const std::string_view> pieces) {
  auto staged = stage_file(target, pieces);
  if (!staged) return std::unexpected(staged.error());
  if (auto placed = staged->place(target); !placed) return std::unexpected(placed.error());
  return {};
}

// Opens a data file for reading: never through a symbolic link, never waiting on a named pipe,
// and only a regular file no larger than the limit.
std::expected<std::pair<UniqueFd, struct stat>, DataFileError> open_data_file(
    const fs::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    if (errno == ELOOP)
      return std::unexpected(read_error(ErrorKind::not_regular_file, "not a regular file"));
    return std::unexpected(error_of("read: ", errno));
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(error_of("read: ", errno));
  if (S_ISDIR(status.st_mode)) {
    return std::unexpected(
        DataFileError{ErrorKind::not_regular_file, "read: " + os_error_text(EISDIR)});
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(read_error(ErrorKind::not_regular_file, "not a regular file"));
  }
  if (static_cast<std::uint64_t>(status.st_size) > kMaxDataFileBytes) {
    return std::unexpected(too_large_to_read());
  }
  return std::pair{std::move(file), status};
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

ContentDigest content_digest(std::span<const std::string_view> pieces) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  crypto_generichash_state state;
  ContentDigest digest{};
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  for (const std::string_view piece : pieces) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                              piece.size());
  }
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

void set_data_file_swap_hook(DataFileSwapHook hook) {
  swap_hook() = std::move(hook);
}

std::expected<fs::path, DataFileError> data_file_path(const DataDirectory& directory,
                                                      std::string_view filename) {
  if (!is_plain_file_name(filename)) {
    return std::unexpected(DataFileError{ErrorKind::invalid_name,
                                         "path: not a plain file name: " + quoted_path(filename)});
  }
  if (!directory) {
    return std::unexpected(DataFileError{ErrorKind::no_directory, "path: " + directory.error()});
  }
  return *directory / filename;
}

std::expected<std::string, DataFileError> read_data_file(const DataDirectory& directory,
                                                         std::string_view filename) {
  std::string contents;
  if (auto read = read_data_file_into(directory, filename, contents); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return contents;
}

std::expected<DataFileState, DataFileError> write_data_file(const DataDirectory& directory,
                                                            std::string_view filename,
                                                            std::string_view contents) {
  return write_data_file(directory, filename, std::span<const std::string_view>(&contents, 1));
}

namespace {

// Both writes: the temporary file first, so that the day's copy, made next from the files as
// they are before this save, can never take the space the save needs; then in place.
template <typename Place>
std::expected<DataFileState, DataFileError> write_staged(const DataDirectory& directory,
                                                         std::string_view filename,
                                                         std::span<const std::string_view> pieces,
                                                         Place place) {
  auto path = data_file_path(directory, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("write_data_file", *path);
  if (auto created = make_directories(path->parent_path()); !created) {
    return std::unexpected(DataFileError{ErrorKind::system, "create dir: " + created.error()});
  }
  // What a write cut short (the program killed, the power lost) left behind.
  remove_stale_temporary_files(path->parent_path(), kStaleTemporaryAge);
  auto staged = stage_file(*path, pieces);
  if (!staged) return std::unexpected(DataFileError{ErrorKind::system, "write: " + staged.error()});
  if (is_backed_up_file(filename)) {
    // Failing to make the day's copy must not cost the learner the save itself; it is reported
    // and the save goes on.
    auto backup = make_daily_backup(path->parent_path(), std::chrono::system_clock::now());
    std::string lines;
    if (!backup) lines = "[write_data_file] " + backup.error() + "\n";
    for (const std::string& left_out : backup ? backup->left_out : std::vector<std::string>{}) {
      lines += "[write_data_file] " + left_out + "\n";
    }
    std::fwrite(lines.data(), 1, lines.size(), stderr);
  }
  auto placed = place(*staged, *path);
  if (!placed) return std::unexpected(std::move(placed.error()));
  return DataFileState{*placed, content_digest(pieces)};
}

}  // namespace

std::expected<DataFileState, DataFileError> write_data_file(
    const DataDirectory& directory, std::string_view filename,
    std::span<const std::string_view> pieces) {
  return write_staged(
      directory, filename, pieces,
      [](StagedFile & staged, const fs::path& target) -> std::expected<struct stat, DataFileError> {
        auto placed = staged.place(target);
        if (!placed) {
          return std::unexpected(DataFileError{ErrorKind::system, "write: " + placed.error()});
        }
        return *placed;
      });
}

std::expected<DataFileState, DataFileError> write_data_file_over(
    const DataDirectory& directory, std::string_view filename,
    std::span<const std::string_view> pieces, std::string_view over) {
  return write_staged(directory, filename, pieces,
                      [over](StagedFile& staged, const fs::path& target) {
                        return staged.place_over(target, over);
                      });
}

std::expected<struct stat, DataFileError> data_file_status(const DataDirectory& directory,
                                                           std::string_view filename) {
  auto path = data_file_path(directory, filename);
  if (!path) return std::unexpected(path.error());
  auto opened = open_data_file(*path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return opened->second;
}

std::expected<DataFileState, DataFileError> read_data_file_into(const DataDirectory& directory,
                                                                std::string_view filename,
                                                                std::string& contents) {
  auto path = data_file_path(directory, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("read_data_file", *path);
  auto opened = open_data_file(*path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const auto& [file, status] = *opened;
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  std::size_t used = 0;
  for (;;) {
    // Zero-filling memory already faulted in is cheap.
    contents.resize(std::max(contents.capacity(), used + kChunk));
    const ssize_t count = ::read(file.get(), contents.data() + used, contents.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(error_of("read: ", errno));
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
    // The file may grow while it is read.
    if (used > kMaxDataFileBytes) {
      contents.clear();
      return std::unexpected(too_large_to_read());
    }
  }
  contents.resize(used);
  if (!is_valid_utf8(contents)) {
    return std::unexpected(read_error(ErrorKind::not_utf8, "stream did not contain valid UTF-8"));
  }
  const std::string_view read(contents);
  return DataFileState{status, content_digest(std::span<const std::string_view>(&read, 1))};
}

std::expected<void, std::string> write_text_file(const fs::path& path, std::string_view text) {
  if (text.size() > kMaxTextFileBytes) {
    return std::unexpected("write: the text is larger than " +
                           std::to_string(kMaxTextFileBytes / (std::size_t{1024} * 1024)) + " MiB");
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
  const std::string too_large = "read: the file is larger than " +
                                std::to_string(kMaxTextFileBytes / (std::size_t{1024} * 1024)) +
                                " MiB";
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
  // No text file holds them, and each would take six bytes in the answer's JSON, which could
  // then exceed the limit of a message even for a file within its own.
  if (std::ranges::any_of(*contents, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
      })) {
    return std::unexpected(std::string("read: the file is not text: it holds control characters"));
  }
  return std::move(*contents);
}

}  // namespace verbolt
