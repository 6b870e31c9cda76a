/*
 * Replaces an installed program with the one from an update package. install_update_package checks
 * the location, unpacks into a locked TempDir beside the executable, finds the new program there,
 * gives it the old permissions, has it checked, and only then renames it over the old file. A
 * failure before the rename returns early and leaves the old program as it was, while TempDir
 * removes what was unpacked. The stop flag is polled during unpacking and once more just before
 * the rename.
 */
#include "verbolt/update_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "temp_dir.hpp"
#include "unique_fd.hpp"
#include "verbolt/program_check.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

struct ArchiveReadDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadDeleter>;

std::string archive_error(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? std::string(text) : std::string("unknown archive error");
}

Error refused(std::string_view path, std::string_view why) {
  return {ErrorKind::refused,
          "the update package was refused: \"" + std::string(path) + "\" " + std::string(why)};
}

Error closing() {
  return {ErrorKind::closing, "cancelled: the program is closing"};
}

// The entry's path relative to the destination, or an error for one that could leave it.
std::expected<fs::path, Error> safe_relative_path(const char* raw) {
  // Walks the name part by part and drops empty parts and ".": "./bin//app" becomes "bin/app". An
  // archive's "./" gives an empty path, which the caller skips. Only ".." as a whole part is
  // refused, so "a..b" is a valid name, while "a/../b" is refused although it would stay inside.
  if (raw == nullptr || *raw == '\0') return std::unexpected(refused("", "has no usable name"));
  const std::string_view name(raw);
  if (name.front() == '/') return std::unexpected(refused(name, "is an absolute path"));
  fs::path relative;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part == "..")
      return std::unexpected(refused(name, "climbs out of the package with \"..\""));
    if (!part.empty() && part != ".") relative /= std::string(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return relative;
}

// pwrite may write less than asked, so the loop moves on by what was written: 60 of 100 bytes
// written leaves 40 for offset + 60. Writing by offset also lets blocks skip over holes, which
// read as zeros.
std::expected<void, std::string> write_at(int fd, const void* data, std::size_t size,
                                          std::int64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected("unpack: write: " + os_error_text(errno));
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return {};
}

// A null flag means the work cannot be cancelled. Relaxed order is enough since no other data is
// read on the strength of the flag.
bool stopping(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

Error too_big(std::uint64_t max_unpacked) {
  return {ErrorKind::refused,
          "the update package unpacks to more than " + std::to_string(max_unpacked) + " bytes"};
}

// Writes one entry's data, then sets the file to the size the entry declares: a sparse entry's
// trailing hole has no data block, and without this the file would end short.
std::expected<std::uint64_t, Error> extract_file(archive* reader, archive_entry* entry,
                                                 const fs::path& target, mode_t mode,
                                                 std::uint64_t room,
                                                 const std::atomic<bool>* stop) {
  const bool size_declared = archive_entry_size_is_set(entry) != 0;
  const la_int64_t declared = archive_entry_size(entry);
  if (size_declared && declared < 0) {
    return std::unexpected(refused(target.filename().string(), "declares a negative size"));
  }
  // room + 1 is the answer for "too big" here and below; the caller compares it with the room it
  // gave and builds the error. A declared size over the limit is caught before the file is made.
  if (size_declared && static_cast<std::uint64_t>(declared) > room) return std::uint64_t{room + 1};
  // O_EXCL refuses a second entry for the same path, such as "app" and "./app", which both become
  // "app".
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd)
    return std::unexpected("unpack: create " + target.string() + ": " + os_error_text(errno));
  std::uint64_t size = 0;
  for (;;) {
    if (stopping(stop)) return std::unexpected(closing());
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader, &block, &length, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return std::unexpected("unpack: " + archive_error(reader));
    // Counted by the end of each block, so sparse holes cannot hide a huge file either; checked
    // before writing, so nothing lands past the limit.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > room ||
        length > room - static_cast<std::uint64_t>(offset)) {
      return std::uint64_t{room + 1};
    }
    if (auto written = write_at(fd.get(), block, length, offset); !written) {
      return std::unexpected(written.error());
    }
    // The end of the furthest block, not the sum: blocks of 4096 bytes at 0 and 8192 give 12288.
    size = std::max<std::uint64_t>(size, static_cast<std::uint64_t>(offset) + length);
  }
  // With a declared size of 20000 and data up to 12288, ftruncate extends the file to 20000; data
  // past the declared size is refused.
  if (size_declared) {
    if (size > static_cast<std::uint64_t>(declared)) {
      return std::unexpected(refused(target.filename().string(), "holds more than it declares"));
    }
    size = static_cast<std::uint64_t>(declared);
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.get()) != 0 ||
      fd.close() != 0) {
    return std::unexpected("unpack: write: " + os_error_text(errno));
  }
  return size;
}

std::expected<void, std::string> make_directory(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error)
    return std::unexpected("unpack: create " + directory.string() + ": " + error.message());
  return {};
}

// Compares whole path parts after resolving ".." as text: "/usr/bin/app" and "/opt/../usr/app"
// match, "/usrlocal/app" does not. Symbolic links are not followed.
bool is_under_usr(const fs::path& executable) {
  const fs::path normal = executable.lexically_normal();
  auto it = normal.begin();
  return it != normal.end() && *it == "/" && ++it != normal.end() && *it == "usr";
}

}  // namespace

std::expected<fs::path, std::string> running_executable() {
  std::error_code error;
  std::string path = fs::read_symlink("/proc/self/exe", error).string();
  if (error) return std::unexpected("cannot find the running program: " + error.message());
  // After an update in this run the old file is gone, and its path now names the new one.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return fs::path(path);
}

std::expected<void, std::string> check_install_location(const fs::path& executable) {
  if (is_under_usr(executable)) {
    return std::unexpected(
        "this copy of Verbolt was installed by the system's package manager (" +
        executable.string() +
        "); update it through the package manager or download the new version from the web "
        "site");
  }
  std::error_code error;
  // symlink_status looks at the link itself: the rename would replace a link, not the program it
  // points to, so links are turned down.
  const auto status = fs::symlink_status(executable, error);
  if (error || !fs::is_regular_file(status)) {
    return std::unexpected("cannot update in place: the program " + executable.string() +
                           " is not a regular file");
  }
  const fs::path directory = executable.parent_path();
  // The rename needs write access to the directory rather than to the file, and the staging
  // directory is made there too.
  if (::access(directory.c_str(), W_OK) != 0) {
    return std::unexpected("cannot update in place: the program's directory " + directory.string() +
                           " is not writable by this user; download the new version from the "
                           "web site");
  }
  return {};
}

// Stops at the first bad entry and does not clean up; install_update_package passes a fresh
// TempDir, which takes the remains away. The result maps each regular file's relative path to its
// size; directories are not listed.
std::expected<UnpackedSizes, Error> extract_update_package(const fs::path& package,
                                                           const fs::path& destination,
                                                           const std::atomic<bool>* stop,
                                                           std::uint64_t max_unpacked) {
  ArchiveReader reader(archive_read_new());
  if (!reader) return std::unexpected(std::string("unpack: out of memory"));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), package.c_str(), 1 << 16) != ARCHIVE_OK) {
    return std::unexpected("unpack: " + archive_error(reader.get()));
  }

  UnpackedSizes sizes;
  std::uint64_t unpacked = 0;
  std::size_t entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return std::unexpected("unpack: " + archive_error(reader.get()));
    // libarchive counts the file source itself as a filter, so one gzip layer gives 2; a plain tar
    // gives 1 and gzip inside gzip gives 3.
    if (entries == 0 && (archive_filter_count(reader.get()) != 2 ||
                         archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP)) {
      return std::unexpected(
          std::string("the update package is not a gzip-compressed tar archive"));
    }
    // Directories and "./" count as well. The byte limit alone would not bound a package of
    // countless empty files.
    if (++entries > kMaxPackageEntries) {
      return std::unexpected("the update package holds more than " +
                             std::to_string(kMaxPackageEntries) + " entries");
    }
    if (stopping(stop)) return std::unexpected(closing());

    const char* name = archive_entry_pathname(entry);
    // This comes first because it turns away a null name; the refusals below build a string_view
    // from name, which must not be null.
    auto relative = safe_relative_path(name);
    if (!relative) return std::unexpected(relative.error());
    // A hard link can carry the type of a regular file, so the type test below would not catch it.
    if (archive_entry_hardlink(entry) != nullptr) {
      return std::unexpected(refused(name, "is a hard link"));
    }
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) return std::unexpected(refused(name, "is a symbolic link"));
    if (type != AE_IFREG && type != AE_IFDIR) {
      return std::unexpected(refused(name, "is neither a regular file nor a directory"));
    }
    if (relative->empty()) continue;  // the archive's own "./"

    const fs::path target = destination / *relative;
    if (type == AE_IFDIR) {
      if (auto made = make_directory(target); !made) return std::unexpected(made.error());
      continue;
    }
    if (auto made = make_directory(target.parent_path()); !made)
      return std::unexpected(made.error());
    // Only the owner may write; no set-id or sticky bits come from a download.
    const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
    // The limit covers the whole package: with 100 allowed and 70 unpacked, this file may take 30,
    // and 31 comes back as the sign to refuse. Keeping unpacked at or below the limit also keeps
    // the subtraction from wrapping.
    auto written = extract_file(reader.get(), entry, target, mode, max_unpacked - unpacked, stop);
    if (!written) return std::unexpected(written.error());
    if (*written > max_unpacked - unpacked) return std::unexpected(too_big(max_unpacked));
    unpacked += *written;
    sizes[*relative] = *written;
  }
  if (entries == 0) return std::unexpected(std::string("the update package is empty"));
  return sizes;
}

// Looks at the root first, then inside a single top directory; with two or more items at the top,
// nothing nested is tried. Symbolic links do not count as the program or as the directory.
std::expected<fs::path, std::string> find_package_executable(const fs::path& unpacked) {
  const auto regular = [](const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
  };
  const fs::path at_root = unpacked / kPackageExecutable;
  if (regular(at_root)) return at_root;

  std::error_code error;
  std::vector<fs::path> top;
  for (const auto& item : fs::directory_iterator(unpacked, error)) top.push_back(item.path());
  if (!error && top.size() == 1 && fs::is_directory(fs::symlink_status(top.front(), error))) {
    const fs::path nested = top.front() / kPackageExecutable;
    if (regular(nested)) return nested;
  }
  return std::unexpected("the update package holds no program \"" +
                         std::string(kPackageExecutable) +
                         "\" at its root or in one top directory");
}

namespace {

// For an executable "app" this gives ".app.update-", to which TempDir adds six characters.
// remove_update_leftovers searches by the same prefix, so both must keep using this function.
std::string staging_prefix(const fs::path& executable) {
  // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict on the chained operator+.
  std::string prefix = ".";
  prefix.append(executable.filename().native()).append(".update-");
  return prefix;
}

}  // namespace

std::expected<void, Error> install_update_package(const fs::path& package,
                                                  const fs::path& executable,
                                                  const InstallOptions& options) {
  if (auto allowed = check_install_location(executable); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  const fs::path directory = executable.parent_path();
  // Beside the executable, so the new one is renamed into place on the same file system.
  auto staging = TempDir::create(directory / staging_prefix(executable));
  if (!staging) return std::unexpected(staging.error());
  auto sizes = extract_update_package(package, staging->path(), options.stop, options.max_unpacked);
  if (!sizes) return std::unexpected(sizes.error());
  auto fresh = find_package_executable(staging->path());
  if (!fresh) return std::unexpected(fresh.error());

  struct stat old_info {};
  // Read from the file that is about to be replaced: 0755 stays 0755, and 0640 becomes 0740.
  if (::stat(executable.c_str(), &old_info) != 0) {
    return std::unexpected("cannot read the program's permissions: " + os_error_text(errno));
  }
  // The old file's permission bits, and at least the owner may read and run it.
  const mode_t mode = (old_info.st_mode & 0777) | S_IRUSR | S_IXUSR;
  {
    UniqueFd file(::open(fresh->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file || ::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) {
      return std::unexpected("cannot set the new program's permissions: " + os_error_text(errno));
    }
  }
  // The sizes are keyed by the path relative to the staging directory, so that part is cut off
  // before the lookup.
  const auto declared = sizes->find(fresh->lexically_relative(staging->path()));
  ProgramExpectation expectation;
  expectation.declared_size = declared != sizes->end() ? declared->second : 0;
  expectation.expected_version = options.version;
  expectation.start_timeout = options.start_timeout;
  if (auto sound = check_new_program(*fresh, expectation); !sound) {
    return std::unexpected(Error(ErrorKind::refused, std::move(sound.error())));
  }
  // The last point at which closing can cancel; after the rename the update stands.
  if (stopping(options.stop)) return std::unexpected(closing());

  // The new file's data and mode are on disk (extract_file synced it) before the one rename
  // that replaces the old program; the directory is synced so the rename is, too.
  if (options.rename(fresh->c_str(), executable.c_str()) != 0) {
    return std::unexpected(std::string(kFailedToMoveIntoPlace));
  }
  // The new program is already in place, so a failure to sync the directory does not turn the
  // result into an error.
  UniqueFd parent(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent) ::fsync(parent.get());
  return {};
}

// Clears staging directories beside the executable and download folders in temp_folder; those
// still locked by a living TempDir stay. Answers the sum of both.
std::size_t remove_update_leftovers(const fs::path& executable, const fs::path& temp_folder) {
  return remove_abandoned_temp_dirs(executable.parent_path(), staging_prefix(executable)) +
         remove_abandoned_temp_dirs(temp_folder, kDownloadFolderPrefix);
}

}  // namespace verbolt
