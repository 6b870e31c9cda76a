#include "verbolt/data_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "verbolt/text.hpp"

namespace verbolt {
namespace fs = std::filesystem;
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so the caller sees the error of close itself.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string errno_text() {
  return os_error_text(errno);
}

// Rejects anything that could reach outside the data directory; NUL would cut the name short.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<fs::path, std::string> data_file_path(std::string_view identifier,
                                                    std::string_view filename) {
  if (!is_plain_file_name(filename)) {
    return std::unexpected("path: not a plain file name: " + quoted_path(filename));
  }
  auto directory = application_data_dir(identifier);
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

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Opens a fresh file beside the target; a random suffix keeps two writers apart.
std::expected<std::pair<int, fs::path>, std::string> create_temporary(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    fs::path temporary = target.parent_path() / ("." + target.filename().native() + suffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, std::move(temporary)};
    if (errno != EEXIST) return std::unexpected(errno_text());
  }
  return std::unexpected(os_error_text(EEXIST));
}

// Writes a temporary file, flushes it to disk and renames it over the target, so the file is
// either the old or the new contents, never torn.
std::expected<void, std::string> replace_file(const fs::path& target, std::string_view contents) {
  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  FileDescriptor file(created->first);
  const fs::path& temporary = created->second;

  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  };

  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno_text());
  }
  if (auto written = write_all(file.get(), contents); !written) return fail(written.error());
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

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text());
  FileDescriptor file(fd);
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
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

std::expected<fs::path, std::string> application_data_dir(std::string_view identifier) {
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

std::expected<std::string, std::string> read_data_file(std::string_view identifier,
                                                       std::string_view filename) {
  auto path = data_file_path(identifier, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("read_data_file", *path);
  auto contents = read_whole_file(*path);
  if (!contents) return std::unexpected("read: " + contents.error());
  if (!is_valid_utf8(*contents)) return std::unexpected("read: stream did not contain valid UTF-8");
  return contents;
}

std::expected<void, std::string> write_data_file(std::string_view identifier,
                                                 std::string_view filename,
                                                 std::string_view contents) {
  auto path = data_file_path(identifier, filename);
  if (!path) return std::unexpected(path.error());
  print_path_line("write_data_file", *path);
  if (auto created = make_directories(path->parent_path()); !created) {
    return std::unexpected("create dir: " + created.error());
  }
  if (auto written = replace_file(*path, contents); !written) {
    return std::unexpected("write: " + written.error());
  }
  return {};
}

}  // namespace verbolt
