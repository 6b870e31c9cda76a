#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "verbolt/error_kind.hpp"

namespace verbolt {

// The Linux update package: a gzip-compressed tar archive holding the program's executable
// under this name, either at the archive's root or inside one top directory (for example
// "verbolt-1.0.7-linux-x86_64/verbolt"). Other files in the package are ignored. Only regular
// files and directories may appear; absolute paths, ".." and links refuse the whole package.
inline constexpr std::string_view kPackageExecutable = "verbolt";
// Bounds on what one package may unpack to: a few times the largest real package (the program
// is a few dozen MiB), so a compression bomb stops early and writes little.
inline constexpr std::uint64_t kMaxUnpackedBytes = 256ull * 1024 * 1024;
inline constexpr std::size_t kMaxPackageEntries = 10000;

// A download's folder in the temporary folder is named this and six random characters.
inline constexpr std::string_view kDownloadFolderPrefix = "verbolt-update-";

inline constexpr std::string_view kFailedToMoveIntoPlace = "Failed to move the new app into place";

// The running program's executable (/proc/self/exe).
std::expected<std::filesystem::path, std::string> running_executable();

// An update replaces the executable in place. Refused for a copy installed by the system's
// package manager (under /usr) and for a directory the user cannot write, so the interface can
// offer the download in the browser instead.
std::expected<void, std::string> check_install_location(const std::filesystem::path& executable);

// Each unpacked file's size as its archive entry declares it, by path under the destination.
using UnpackedSizes = std::map<std::filesystem::path, std::uint64_t>;

// Unpacks the package into `destination`, an existing empty directory. Every file gets exactly
// the bytes its entry declares (sparse holes as zeros); nothing is written past `max_unpacked`
// bytes in all. The stop flag is checked between pieces. A package that breaks these rules is
// refused; a stop ends it as closing.
std::expected<UnpackedSizes, Error> extract_update_package(
    const std::filesystem::path& package, const std::filesystem::path& destination,
    const std::atomic<bool>* stop = nullptr, std::uint64_t max_unpacked = kMaxUnpackedBytes);

// The executable inside an unpacked package (see kPackageExecutable); a regular file.
std::expected<std::filesystem::path, std::string> find_package_executable(
    const std::filesystem::path& unpacked);

struct InstallOptions {
  // The version the new program must answer to `--version`, and how long it may take.
  std::string version;
  std::chrono::milliseconds start_timeout{5000};
  std::uint64_t max_unpacked = kMaxUnpackedBytes;
  const std::atomic<bool>* stop = nullptr;
  // How the new file is renamed over the old one; tests replace it to fail that step.
  std::function<int(const char* from, const char* to)> rename = ::rename;
};

// Unpacks a verified package into a temporary directory beside `executable`, checks the new
// program (check_new_program), writes it to disk with the old one's permission bits, renames it
// over the old one in one step and syncs the directory: at every moment the path holds either
// the old or the new program. When the rename fails the error is kFailedToMoveIntoPlace. The
// temporary directory is always removed. A new program that fails its check is refused.
std::expected<void, Error> install_update_package(const std::filesystem::path& package,
                                                  const std::filesystem::path& executable,
                                                  const InstallOptions& options);

// What updates cut short by a crash or a power cut left behind: staging folders beside the
// executable and downloads in the temporary folder that no running update holds. Answers how
// many folders were removed.
std::size_t remove_update_leftovers(const std::filesystem::path& executable,
                                    const std::filesystem::path& temp_folder);

}  // namespace verbolt
